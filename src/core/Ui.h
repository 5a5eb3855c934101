#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

class QWidget;

namespace tervo {

class AppContext;

class Dictionary;

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information, Warning, Critical, Question };
enum class MsgResult { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// One message box as it was shown (or, when scripted, as it would have been shown).
struct ShownMessage {
    QString textKey;  // dictionary key of the text, empty for a literal text
    QString literal;  // the literal text as the source writes it, without the data after it; empty when keyed
    QString titleKey; // dictionary key of the title, empty for a literal title
    QString text;
    QString title;
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    MsgResult answer = MsgResult::Ok;
};

// A text the source writes out, shown as it stands in every language: made only from a string literal
// (or a character array), never from a text of the language file. A box with a language text goes
// through messageKey or messageWithKeys, which record its key.
class LiteralText {
public:
    // Not explicit: a literal stands where a literal text is asked for.
    template <std::size_t N>
    constexpr LiteralText(const char (&text)[N]) : text_(text) {}
    QString toString() const { return QString::fromUtf8(text_); }

private:
    const char* text_;
};

// Message boxes, modal windows and file dialogs of every window go through here, so that a test can
// answer them and read back what was shown. In scripted mode nothing blocks: a message box takes the
// next queued answer (or its first button when none is queued), a modal window is handed to the
// modal handler (or left open, not waited for), a file dialog takes the next queued path (or none).
class Ui {
public:
    explicit Ui(const Dictionary& dict);

    // A message box with a literal text and title.
    MsgResult message(LiteralText text, MsgButtons buttons = MsgButtons::Ok, MsgIcon icon = MsgIcon::None,
                      const QString& title = {});
    // A message box with a literal text followed by data (numbers, paths, reasons), and a title.
    MsgResult message(LiteralText text, const QString& data, MsgButtons buttons = MsgButtons::Ok,
                      MsgIcon icon = MsgIcon::None, const QString& title = {});
    // A message box whose text and title are dictionary keys (an empty title key gives no title).
    MsgResult messageKey(const QString& textKey, MsgButtons buttons = MsgButtons::Ok,
                         MsgIcon icon = MsgIcon::None, const QString& titleKey = {});
    // A message box built by the caller from a dictionary text, whose key is given, and data; the keys
    // are recorded.
    MsgResult messageWithKeys(const QString& textKey, const QString& text, const QString& titleKey,
                              const QString& title, MsgButtons buttons, MsgIcon icon);

    // Runs a window modally: returns when it is closed (or hidden). Returns the dialog result of a
    // QDialog, otherwise 0.
    int runModal(QWidget* window);

    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter);
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter);
    QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    // A one-line input box with a prompt, a title and the text it starts with: the text confirmed, or
    // nothing when it was cancelled.
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& prompt, const QString& text);

    // Test hooks.
    void setScripted(bool on) { scripted_ = on; }
    bool scripted() const { return scripted_; }
    void queueAnswer(MsgResult answer) { answers_.push_back(answer); }
    // Drops the answers no message box took.
    void clearAnswers() { answers_.clear(); }
    void queueFileAnswer(const QString& path) { fileAnswers_.push_back(path); }
    // In scripted mode an input box takes the next queued text (nothing: cancelled), or confirms the
    // text it started with when none is queued, as a message box takes its first button.
    void queueTextAnswer(const std::optional<QString>& text) { textAnswers_.push_back(text); }
    // Called with the modal window in scripted mode; it may fill and close the window.
    void setModalHandler(std::function<void(QWidget*)> handler) { modalHandler_ = std::move(handler); }
    const QList<ShownMessage>& shown() const { return shown_; }
    QStringList shownKeys() const;
    void clearShown() { shown_.clear(); }
    qsizetype pendingAnswers() const { return static_cast<qsizetype>(answers_.size()); }

private:
    MsgResult show(ShownMessage msg);
    QString nextFileAnswer();

    const Dictionary& dict_;
    bool scripted_ = false;
    std::deque<MsgResult> answers_;
    std::deque<QString> fileAnswers_;
    std::deque<std::optional<QString>> textAnswers_;
    std::function<void(QWidget*)> modalHandler_;
    QList<ShownMessage> shown_;
};

// Warning box "Not implemented yet" without a title, for functions the program does not offer.
void ShowNotImplemented(AppContext& ctx);

} // namespace tervo
