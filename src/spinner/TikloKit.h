/*
 * Declares a Qt time spinner that a host drives by numeric ids instead of by named methods.
 * Property and method traffic enters through invoke(), while events go out through raiseEvent() to
 * handlers registered with advise(). Within the control, the arrow pair reports clicks as signals,
 * and the edit field holds the text that text() and setText() work on.
 */
#pragma once

#include "spinner/ControlInterface.h"
#include "spinner/TikloKitDispatch.h"

#include <QFrame>
#include <QHash>

class QLineEdit;
class QToolButton;
class QKeyEvent;
class QMouseEvent;

namespace tervo::tiklo {

// The arrow pair beside the edit field. Its clicks step the value; it keeps no position of its own.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent);

signals:
    void UpClick();
    void DownClick();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* up_;
    QToolButton* down_;
};

// The time spinner: an hh:mm:ss edit field (Text1) with an arrow pair (UpDown1) in a frame
// (Picture1). The host reaches it through ControlInterface only.
class TikloKit : public QFrame, public ControlInterface {
    Q_OBJECT
public:
    explicit TikloKit(QWidget* parent);

    QWidget* widget() override { return this; }
    QList<DispatchMember> members() const override;
    QList<DispatchEvent> events() const override;
    // value is a non-const reference, so the same parameter can carry an argument in and a result
    // out.
    DispStatus invoke(int dispId, DispKind kind, QVariant& value) override;
    bool advise(int eventId, ControlEventHandler handler) override;
    void initProperties(const QFont& ambientFont) override;
    void readProperties(const PropertyBag& bag) override;
    void writeProperties(PropertyBag& bag) const override;

    QSize sizeHint() const override;

protected:
    // Qt delivers another object's events here only after installEventFilter(); returning true
    // stops an event from reaching watched.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QVariant getProperty(int dispId) const;
    DispStatus putProperty(int dispId, DispType type, const QVariant& value);

    QString text() const;
    bool setText(const QString& text);
    void showSeconds(qint64 seconds);
    void writePart(int part, qint16 n);
    DispStatus writeValue(const QString& x);
    void setControlEnabled(bool on);
    void applyColors();
    void applyBorder();
    // Takes a pointer to a QFont setter, such as &QFont::setBold, so one routine serves several
    // boolean font attributes.
    void setFontAttribute(void (QFont::*setter)(bool), bool on);
    void layoutControl();

    void spinUp();
    void spinDown();
    void validateOnLeave();
    bool onKeyPress(QKeyEvent* event);
    void onKeyRelease(QKeyEvent* event);
    void raiseMouse(int eventId, QMouseEvent* event, Qt::MouseButtons buttons);
    // The list is passed by non-const reference, so callers need a named list, and its contents
    // may differ afterwards.
    void raiseEvent(int eventId, QVariantList& arguments);
    void raiseEvent(int eventId);

    double twipsPerPixelX() const;
    double twipsPerPixelY() const;

    QFrame* Picture1;
    QLineEdit* Text1;
    UpDown* UpDown1;

    // Narrower than the qint64 that showSeconds() takes, so a larger count would not fit here.
    qint32 lastAccepted_ = 0;
    float max_ = 0;
    float min_ = 0;
    float increment_ = 1;
    qint16 decimals_ = 0;
    qint16 upDownPos_ = P_Right;
    qint16 borderStyle_ = 0;
    bool enabled_ = true;
    quint32 foreColor_ = 0;
    quint32 backColor_ = 0xFFFFFF;
    // Kept in twips, 1440 to the inch: at 96 dpi a pixel is 15 twips, making 260 about 17.3
    // pixels.
    double upDownWidthTwips_ = 260;
    bool replayingKey_ = false;

    // Keyed by event id; the list lets one event have several handlers.
    QHash<int, QList<ControlEventHandler>> handlers_;
};

} // namespace tervo::tiklo
