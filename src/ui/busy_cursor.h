#pragma once

namespace ui {

// Shows the wait cursor while it lives (when `busy`), for work that keeps the
// user waiting: fetching rows, sorting a big result, writing a file. Does
// nothing outside a GUI application.
class BusyCursor
{
public:
    explicit BusyCursor(bool busy = true);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    bool on_;
};

} // namespace ui
