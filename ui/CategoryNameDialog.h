#pragma once

#include <QDialog>

#include <functional>

class QLineEdit;

namespace vb {

// The "Category Edit" name dialog of Rename and New Category: one field,
// prefilled, focused; "OK" (the default button) accepts a name of at most
// 38 characters and otherwise shows NameTooLongText and returns to the
// field; "Cancel" or Escape closes it without a name. Centred on the main
// window, or on the screen when that would put it partly off screen.
class CategoryNameDialog final : public QDialog {
    Q_OBJECT
public:
    static const QString NameTooLongText;
    using ErrorHook = std::function<void(QWidget *parent, const QString &text)>;

    // `showError` defaults to a critical message box.
    explicit CategoryNameDialog(const QString &name, QWidget *parent = nullptr,
                                ErrorHook showError = {});

    QString name() const;
    QLineEdit *nameField() const { return m_name; }

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_name = nullptr;
    ErrorHook m_showError;
};

} // namespace vb
