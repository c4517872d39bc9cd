// Compiled under the core's rules by the test core_refuses_widgets: it must
// fail, with the message of cmake/corelayer.
#include <QtWidgets/QWidget>
