// Qt's test helpers, which the GUI tests share.
#include <QTest>
