#pragma once

#include <QString>

namespace store {
class TableActivity;
}

namespace app {

// The table-activity store's file: "Hide.bin" in the program folder, read at
// start-up and written back at exit. Problems with it are told to the user
// and never stop the program.
class TableActivityFile
{
public:
    explicit TableActivityFile(store::TableActivity& activity) : activity_(activity) {}

    static QString path();

    // Loads the file when there is one. A damaged file is kept aside and
    // reported once; the store then starts empty.
    void load();
    // Writes an open store back, replacing the file.
    void save();

private:
    store::TableActivity& activity_;
    // A damaged file that could not be moved aside is left alone.
    bool keepFile_ = false;
};

} // namespace app
