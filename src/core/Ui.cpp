/*
 * Puts message boxes, modal windows, file dialogs and text input on the screen through Qt, or in
 * scripted mode answers them without waiting for a user. The message functions each build a
 * ShownMessage and pass it to show, which obtains the answer and appends the record to shown_ in
 * both modes. Box answers, file paths and input texts wait in three separate queues, each first
 * in, first out, so the order of queueing counts only within one kind.
 */
#include "Ui.h"

#include "AppContext.h"

#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace tervo {

namespace {

QMessageBox::StandardButtons standardButtons(MsgButtons b) {
    switch (b) {
    case MsgButtons::Ok:
        return QMessageBox::Ok;
    case MsgButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MsgButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MsgButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MsgButtons::RetryCancel:
        return QMessageBox::Retry | QMessageBox::Cancel;
    case MsgButtons::AbortRetryIgnore:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    }
    // Reached only by a value outside the enumeration, since the switch has a case for each
    // enumerator.
    return QMessageBox::Ok;
}

// The answer of a scripted box with nothing queued. It follows the order in the enumerator's name,
// so AbortRetryIgnore gives Abort, not Retry.
MsgResult firstButton(MsgButtons b) {
    switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel:
        return MsgResult::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgResult::Yes;
    case MsgButtons::RetryCancel:
        return MsgResult::Retry;
    case MsgButtons::AbortRetryIgnore:
        return MsgResult::Abort;
    }
    return MsgResult::Ok;
}

MsgResult fromStandard(int button) {
    switch (button) {
    case QMessageBox::Ok:
        return MsgResult::Ok;
    case QMessageBox::Yes:
        return MsgResult::Yes;
    case QMessageBox::No:
        return MsgResult::No;
    case QMessageBox::Retry:
        return MsgResult::Retry;
    case QMessageBox::Abort:
        return MsgResult::Abort;
    case QMessageBox::Ignore:
        return MsgResult::Ignore;
    // Cancel has no case of its own: it lands here together with any code not listed above.
    default:
        return MsgResult::Cancel;
    }
}

QMessageBox::Icon standardIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::None:
        return QMessageBox::NoIcon;
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

// The dictionary is kept by reference, so it must outlive this object.
Ui::Ui(const Dictionary& dict) : dict_(dict) {}

MsgResult Ui::message(LiteralText text, MsgButtons buttons, MsgIcon icon, const QString& title) {
    return message(text, QString(), buttons, icon, title);
}

MsgResult Ui::message(LiteralText text, const QString& data, MsgButtons buttons, MsgIcon icon, const QString& title) {
    const QString literal = text.toString();
    // The record keeps the literal apart from the full text: "Port " with data "3" is stored as
    // literal "Port " and text "Port 3". The key stays empty, which makes shownKeys list the full
    // text.
    return show({{}, literal, {}, literal + data, title, buttons, icon, MsgResult::Ok});
}

MsgResult Ui::messageKey(const QString& textKey, MsgButtons buttons, MsgIcon icon, const QString& titleKey) {
    // A key no language text exists for shows itself, so that the box is never empty and says which
    // message it is.
    const QString text = dict_.contains(textKey) ? dict_.value(textKey) : textKey;
    // The key asked for is recorded even when the dictionary lacks it. The Ok at the end only
    // fills the field until show sets the real answer.
    return show({textKey, {}, titleKey, text, titleKey.isEmpty() ? QString() : dict_.value(titleKey), buttons, icon,
                 MsgResult::Ok});
}

MsgResult Ui::messageWithKeys(const QString& textKey, const QString& text, const QString& titleKey,
                              const QString& title, MsgButtons buttons, MsgIcon icon) {
    // Checked only where Qt assertions are enabled. An empty key would make shownKeys treat the
    // box as a literal one.
    Q_ASSERT_X(!textKey.isEmpty(), "Ui::messageWithKeys", "a literal text goes through Ui::message");
    return show({textKey, {}, titleKey, text, title, buttons, icon, MsgResult::Ok});
}

MsgResult Ui::show(ShownMessage msg) {
    if (scripted_) {
        if (!answers_.empty()) {
            // A queued answer is taken as it is, without a check that the box has such a button.
            msg.answer = answers_.front();
            answers_.pop_front();
        } else {
            msg.answer = firstButton(msg.buttons);
        }
    } else {
        QMessageBox box(standardIcon(msg.icon), msg.title, msg.text, standardButtons(msg.buttons));
        msg.answer = fromStandard(box.exec());
    }
    // Recorded after the answer is known, so a box still open on the screen is not yet in the
    // list, and boxes shown meanwhile come before it.
    shown_.append(msg);
    return msg.answer;
}

QStringList Ui::shownKeys() const {
    QStringList keys;
    for (const auto& m : shown_) {
        keys << (m.textKey.isEmpty() ? m.text : m.textKey);
    }
    return keys;
}

int Ui::runModal(QWidget* window) {
    if (window == nullptr) {
        return 0;
    }
    auto* dialog = qobject_cast<QDialog*>(window);
    if (scripted_) {
        // The handler may close the window and so delete it. The guard then turns null, and 0 is
        // returned instead of reading a result from a destroyed dialog.
        QPointer<QWidget> guard(window);
        if (!window->isVisible()) {
            window->show();
        }
        if (modalHandler_) {
            modalHandler_(window);
        }
        return (guard && dialog != nullptr) ? dialog->result() : 0;
    }
    if (dialog != nullptr) {
        return dialog->exec();
    }
    // A plain window shown modally: block the caller in a local event loop until it closes.
    QPointer<QWidget> guard(window);
    // The modality has to be set before the window is shown; Qt does not apply a change to a
    // window already visible.
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    // The condition is tested again after each round of events, so hiding, closing or deleting the
    // window ends the wait. The guard is tested first because a deleted window must not be asked
    // whether it is visible.
    while (guard && guard->isVisible()) {
        loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    return 0;
}

QString Ui::nextFileAnswer() {
    // An empty queue gives the empty path, which is also what the Qt file dialogs return on
    // cancel, so callers handle both alike.
    if (fileAnswers_.empty()) {
        return {};
    }
    QString path = fileAnswers_.front();
    fileAnswers_.pop_front();
    return path;
}

QString Ui::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (scripted_) {
        return nextFileAnswer();
    }
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString Ui::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (scripted_) {
        return nextFileAnswer();
    }
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString Ui::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    if (scripted_) {
        return nextFileAnswer();
    }
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

std::optional<QString> Ui::getText(QWidget* parent, const QString& title, const QString& prompt, const QString& text) {
    if (scripted_) {
        if (textAnswers_.empty())
            return text;
        // A cancelled input stands as no text; the text is taken out before the entry goes.
        const bool cancelled = !textAnswers_.front().has_value();
        QString answer = cancelled ? QString() : std::move(*textAnswers_.front());
        textAnswers_.pop_front();
        // Cancelling and confirming an empty text stay distinct: a queued "" returns an optional
        // holding "", a queued nullopt returns no value.
        return cancelled ? std::nullopt : std::optional<QString>(std::move(answer));
    }
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &ok);
    // The flag is needed because the returned text is empty both for a cancelled box and for an
    // empty entry.
    if (!ok)
        return std::nullopt;
    return answer;
}

void ShowNotImplemented(AppContext& ctx) {
    ctx.ui().message("Not implemented yet", MsgButtons::Ok, MsgIcon::Warning);
}

} // namespace tervo
