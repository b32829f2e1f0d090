#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;

namespace reports {

class DesignDocument;
struct ReportObject;

// The designer's side panel: the properties of the selected objects. It
// shows the first selected object; a change the user makes goes to every
// selected object as one undoable edit.
class PropertyPanel : public QWidget
{
    Q_OBJECT

public:
    explicit PropertyPanel(DesignDocument& document, QWidget* parent = nullptr);

private:
    void refresh();
    void apply(const QString& text, const std::function<void(ReportObject&)>& change);
    QDoubleSpinBox* lengthBox(const QString& name, double minimum);
    // Applies a changed value of `box` to `field` of the selected objects.
    void watchNumber(QDoubleSpinBox* box, const QString& label, double& (*field)(ReportObject&));
    QLineEdit* lineEdit(const QString& name, const QString& label,
                        std::function<void(ReportObject&, QString)> set);
    QCheckBox* checkBox(const QString& name, const QString& label,
                        std::function<void(ReportObject&, bool)> set);

    DesignDocument& document_;
    bool loading_ = false;
    QLabel* title_ = nullptr;
    QDoubleSpinBox* left_ = nullptr;
    QDoubleSpinBox* top_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QLineEdit* text_ = nullptr;
    QFontComboBox* family_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QComboBox* hAlign_ = nullptr;
    QComboBox* vAlign_ = nullptr;
    QCheckBox* wordWrap_ = nullptr;
    QCheckBox* growToFit_ = nullptr;
    QCheckBox* frame_[4] = {};
    QDoubleSpinBox* lineWidth_ = nullptr;
    QLineEdit* color_ = nullptr;
    QLineEdit* fill_ = nullptr;
    QLineEdit* format_ = nullptr;
    QLineEdit* pictureFile_ = nullptr;
    QLineEdit* pictureField_ = nullptr;
};

} // namespace reports
