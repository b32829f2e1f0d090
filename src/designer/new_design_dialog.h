#pragma once

#include "designer/design_files.h"

#include <QDialog>

#include <optional>

class QLineEdit;

namespace designer {

// The new-design dialog: the design's name and connection values. The
// designer's "Properties" shows it with the design's values.
class TfrmNewDBDesignInput : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmNewDBDesignInput(QWidget* parent = nullptr);

    DesignValues values() const;
    void setValues(const DesignValues& values);

    // Runs the dialog modally; nothing on Cancel.
    static std::optional<DesignValues> ask(QWidget* parent, const QString& caption,
                                           const DesignValues& initial);

    QLineEdit* edName;
    QLineEdit* edIP;
    QLineEdit* edDatabase;
    QLineEdit* edUser;
    QLineEdit* edPass;
    QLineEdit* edPort;
};

} // namespace designer
