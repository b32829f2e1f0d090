#pragma once

#include "reports/layout_document.h"

#include <QString>

namespace test {

// A text object at a place on its band, in millimetres.
inline reports::ReportObject textObject(const QString& text, double left, double top, double width = 30,
                                        double height = 5)
{
    reports::ReportObject object;
    object.text = text;
    object.left = left;
    object.top = top;
    object.width = width;
    object.height = height;
    return object;
}

} // namespace test
