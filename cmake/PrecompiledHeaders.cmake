# The Qt and standard headers that nearly every file includes are parsed once for the program's
# libraries and once for the test programs (precompiled headers), not once in every unity file and
# every file of generated meta-object code; the fuzz targets' build (fuzz/) takes the same list for
# the libraries it compiles again. The two need one each in the test build, where the
# libraries are optimised and the tests are not: a compiler takes a precompiled header only where the
# optimiser's setting matches. Whether each header includes what it uses is checked without them
# (scripts/check-includes).
option(TERVO_PCH "Precompile the Qt and standard headers most files include" ON)
set(TERVO_PCH_HEADERS
  <algorithm> <array> <cmath> <cstdint> <functional> <map> <memory> <optional> <set> <string> <vector>
  <QApplication> <QByteArray> <QCheckBox> <QComboBox> <QCoreApplication> <QDir> <QEvent> <QFile>
  <QFileInfo> <QGroupBox> <QLabel> <QLineEdit> <QList> <QLocale> <QPointer> <QPushButton>
  <QRadioButton> <QString> <QStringList> <QTimer> <QWidget>)
