#pragma once

// The end of a timed start, in the started process: the first paint of its window. At the first
// expose of the window the expose is handled right here (Qt paints the whole window on it and hands
// the picture to the display), one round trip to the X server makes sure the server has drawn it,
// and the window's X id and the time (steady clock, nanoseconds, the same clock in every process of
// the machine) are written on standard output for the bench; the process then ends at once, without
// the tear-down, which no side of the figure counts.

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace tervo::bench {

class FirstPaintWatch : public QObject {
public:
    // window: gives the watched window once it exists (null before). beforeExit: run after the paint,
    // outside the timed part.
    FirstPaintWatch(std::function<QWidget*()> window, std::function<void()> beforeExit = {})
        : window_(std::move(window)), beforeExit_(std::move(beforeExit)) {
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose)
            return false;
        QWidget* widget = window_();
        QWindow* handle = widget != nullptr ? widget->windowHandle() : nullptr;
        if (handle == nullptr || watched != handle || !handle->isExposed())
            return false;
        qApp->removeEventFilter(this);
        watched->event(event);
        if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
            xcb_connection_t* c = x11->connection();
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        }
        const long long now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count();
        std::printf("%llu %lld\n", static_cast<unsigned long long>(handle->winId()), now);
        std::fflush(stdout);
        if (beforeExit_)
            beforeExit_();
        std::_Exit(0);
    }

private:
    std::function<QWidget*()> window_;
    std::function<void()> beforeExit_;
};

} // namespace tervo::bench
