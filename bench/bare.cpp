// SPDX-License-Identifier: MIT
// The floor for the benchmark: the demo's window and buffers, redrawn as
// often, but each frame only cleared and swapped.
#include <GL/glut.h>

namespace {

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFlush();
    glutSwapBuffers();
}

void idle()
{
    glutPostRedisplay();
}

} // namespace

int main(int argc, char* argv[])
{
    glutInit(&argc, argv);
    glutInitWindowPosition(50, 50);
    glutInitWindowSize(500, 500);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("11 - Depth");
    glutDisplayFunc(display);
    glutIdleFunc(idle);
    glClearColor(0.93F, 0.93F, 0.93F, 0.0F);
    glutMainLoop();
    return 0;
}
