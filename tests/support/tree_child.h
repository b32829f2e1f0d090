#pragma once

#include "tree/object_tree.h"

#include <QString>

#include <gtest/gtest.h>

namespace test {

// The child of `node` shown as `text`, or as `text` followed by its count
// ("orders  (7)"); a test failure and nullptr when there is none.
inline tree::TreeNode* child(const tree::TreeNode* node, const QString& text)
{
    for (int i = 0; node && i < node->childCount(); ++i) {
        const QString& t = node->child(i)->text();
        if (t == text || t.startsWith(text + QStringLiteral("  (")))
            return node->child(i);
    }
    ADD_FAILURE() << "no child " << text.toStdString() << " under "
                  << (node ? node->text().toStdString() : std::string("nothing"));
    return nullptr;
}

} // namespace test
