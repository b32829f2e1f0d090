#pragma once

#include <QIcon>
#include <QList>
#include <QString>

namespace ui {

// The program's pictures, by image number. The tree, the menus, the toolbars
// and the Window menu all refer to a picture by its number; icons.cpp holds
// the one table that says what each number shows.
//
// A picture comes from the desktop's icon theme when the theme has it, and
// from the picture bundled with the program otherwise.

// The icon for an image number; an empty (null) icon for a number that has no
// picture.
QIcon imageIcon(int number);

// The icon-theme name tried for an image number; empty for an unknown number
// and for pictures that are always the bundled ones.
QString imageIconName(int number);

// The resource path of the bundled picture of an image number (":/icons/…");
// empty for an unknown number.
QString imageIconFallback(int number);

// What an image number's picture stands for, in a few words; empty for an
// unknown number.
QString imageIconDescription(int number);

// Every image number that has a picture, in ascending order.
QList<int> imageNumbers();

} // namespace ui
