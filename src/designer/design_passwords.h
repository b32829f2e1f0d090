#pragma once

#include "designer/design_files.h"

#include <vector>

namespace store {
class PasswordStore;
}

namespace designer {

// A design's passwords live in the keyring, under the design's name
// ("Designs/shop"; a box whose password differs from the design's under
// "Designs/shop/000002"), never in its files. Where no keyring takes one, it
// is kept for the session.
void StoreDesignPasswords(store::PasswordStore& passwords, const DesignValues& design,
                          const std::vector<TableBoxValues>& boxes);

// Fills in the passwords of a design read from its file: a value the file
// still holds (a file written elsewhere) is kept, an empty one comes from the
// keyring; a box without its own takes the design's. false when the design's
// password is known neither way.
bool RestoreDesignPasswords(store::PasswordStore& passwords, DesignValues& design,
                            std::vector<TableBoxValues>& boxes);

QString DesignPasswordKey(const QString& designName);

} // namespace designer
