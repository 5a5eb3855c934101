#pragma once

#include "core/AppContext.h"
#include "core/MainWindowSeams.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tervo::test {

// A stand-in for the program's main window in tests of the lower layers: it is the context's main
// window for its lifetime and records what the layers asked of it.
class FakeMainWindow : public MainWindowInterface {
public:
    explicit FakeMainWindow(AppContext& ctx) : ctx_(ctx) { ctx_.setMainWindow(this); }
    ~FakeMainWindow() override { ctx_.setMainWindow(nullptr); }
    FakeMainWindow(const FakeMainWindow&) = delete;
    FakeMainWindow& operator=(const FakeMainWindow&) = delete;

    void EnableMainWindow(bool on) override {
        enables << on;
        if (onEnable)
            onEnable(on);
    }
    void HideModbusParts() override {
        ++modbusHides;
        if (onModbusHide)
            onModbusHide();
    }
    void SetPanelText(const QString& key, const QString& text) override {
        panelTexts << std::pair(key, text);
        if (onPanelText)
            onPanelText(key, text);
    }
    void StopAnswerTimer() override { ++timerStops; }
    void EnableGasChange(bool on) override { gasChangeEnables << on; }
    std::optional<int> ToolbarBottom() const override { return toolbarBottom; }
    QWidget* OwnerWidget() override { return owner; }

    // The texts the panel got, in order.
    QStringList textsOf(const QString& key) const {
        QStringList texts;
        for (const auto& [k, t] : panelTexts)
            if (k == key)
                texts << t;
        return texts;
    }

    QList<bool> enables;
    QList<bool> gasChangeEnables;
    QList<std::pair<QString, QString>> panelTexts;
    int modbusHides = 0;
    int timerStops = 0;
    std::optional<int> toolbarBottom;
    QWidget* owner = nullptr;
    std::function<void(const QString& key, const QString& text)> onPanelText;
    std::function<void()> onModbusHide;
    std::function<void(bool on)> onEnable;

private:
    AppContext& ctx_;
};

} // namespace tervo::test
