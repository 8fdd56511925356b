// 11 - Depth: the OpenGL depth test, shown with four triangles.
//
// The window shows four copies of one red-green-blue triangle. Two lie at the
// front (z = 0): a full-size one in the middle and a half-size one moved to the
// right. Two lie one unit behind them (z = -1): one moved a little to the left,
// and the same one turned by 45 degrees. With the depth test on, the front
// triangles hide the back ones where they overlap; with it off, the drawing
// order decides and each triangle covers the ones drawn before it.
//
// Keys:
//   D, d   switch the depth test off and on
//   F1     switch between full screen and the normal 500x500 window
//   Esc    quit, with exit status 1
//
// Closing the window quits with exit status 0.

#include <GL/glut.h>

#include <cstdlib>

namespace {

// Where the window opens, and where F1 brings it back to from full screen.
constexpr int windowX = 50;
constexpr int windowY = 50;
constexpr int windowWidth = 500;
constexpr int windowHeight = 500;

// What the last F1 asked for; the window itself is not consulted.
bool fullscreen = false;

bool init()
{
    glClearColor(0.93F, 0.93F, 0.93F, 0.0F);
    glEnable(GL_DEPTH_TEST);
    // Less than or equal: of two triangles at the same depth, the later one shows.
    glDepthFunc(GL_LEQUAL);
    glClearDepth(1.0);
    return true;
}

void drawTriangle()
{
    glBegin(GL_TRIANGLES);
    glColor3f(1.0F, 0.0F, 0.0F);
    glVertex2f(0.5F, -0.5F);
    glColor3f(0.0F, 1.0F, 0.0F);
    glVertex2f(0.0F, 0.5F);
    glColor3f(0.0F, 0.0F, 1.0F);
    glVertex2f(-0.5F, -0.5F);
    glEnd();
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();

    // Front, in the middle.
    drawTriangle();

    // Behind, a little to the left; then the same, turned about its own origin.
    glPushMatrix();
    glTranslatef(-0.2F, 0.0F, -1.0F);
    drawTriangle();
    glRotatef(45.0F, 0.0F, 0.0F, 1.0F);
    drawTriangle();
    glPopMatrix();

    // Front, half size, to the right.
    glPushMatrix();
    glTranslatef(0.5F, 0.0F, 0.0F);
    glScalef(0.5F, 0.5F, 0.5F);
    drawTriangle();
    glPopMatrix();

    glFlush();
    glutSwapBuffers();
}

void resize(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glViewport(0, 0, width, height);
    // Near is -1, so the volume reaches from z = +1 in front of the eye to
    // z = -20 behind it and holds both the front and the back triangles. It
    // ignores the window's shape: the picture always fills the window.
    glOrtho(-1.0, 1.0, -1.0, 1.0, -1.0, 20.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void keyboard(unsigned char key, int /*x*/, int /*y*/)
{
    switch (key) {
    case 27: // Esc
        std::exit(1);
    case 'D':
    case 'd':
        if (glIsEnabled(GL_DEPTH_TEST) == GL_TRUE) {
            glDisable(GL_DEPTH_TEST);
        } else {
            glEnable(GL_DEPTH_TEST);
        }
        break;
    default:
        break;
    }
}

void specialKeyboard(int key, int /*x*/, int /*y*/)
{
    if (key != GLUT_KEY_F1) {
        return;
    }
    fullscreen = !fullscreen;
    if (fullscreen) {
        glutFullScreen();
    } else {
        glutReshapeWindow(windowWidth, windowHeight);
        glutPositionWindow(windowX, windowY);
    }
}

void idle()
{
    glutPostRedisplay();
}

} // namespace

int main(int argc, char* argv[])
{
    glutInit(&argc, argv);
    // After glutInit, so that these replace any -geometry on the command line.
    glutInitWindowPosition(windowX, windowY);
    glutInitWindowSize(windowWidth, windowHeight);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("11 - Depth");

    glutDisplayFunc(display);
    glutKeyboardFunc(keyboard);
    glutSpecialFunc(specialKeyboard);
    glutReshapeFunc(resize);
    glutIdleFunc(idle);

    init();

    glutMainLoop();
    return 0;
}
