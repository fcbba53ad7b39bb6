#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace platform::x11 {

// One saver per display, whoever starts it and however the display is named: a
// saver run owns the selection _VORTISK_SAVER_S<screen> of each X screen, as X's
// own managers announce themselves. The server drops it with its owner's
// connection, so an owner is always a live client. Off X it holds nothing.
class SaverSelection final : public QAbstractNativeEventFilter {
public:
    // lost: told once when another client takes the selection over.
    explicit SaverSelection(std::function<void()> lost = {});
    ~SaverSelection() override;
    SaverSelection(const SaverSelection&) = delete;
    SaverSelection& operator=(const SaverSelection&) = delete;

    // Takes the selection of every screen; false, holding none, when another
    // saver owns one already.
    bool acquire();
    // The name of a selection, for the line that says another saver has it.
    static std::string selectionName(int screen);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    xcb_connection_t* connection_;
    std::uint32_t owner_ = 0;
    std::vector<std::uint32_t> selections_;
    std::function<void()> lost_;
    bool held_ = false;
};

} // namespace platform::x11
