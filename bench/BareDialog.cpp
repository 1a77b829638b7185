// bare_dialog: the smallest Qt dialog comparable to the login window (two boxes and a button,
// Chinese labels), the yardstick bench/startup.sh measures the client's start-up against.

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("登录"));
    auto* layout = new QFormLayout(&dialog);
    auto* password = new QLineEdit;
    password->setEchoMode(QLineEdit::Password);
    layout->addRow(QStringLiteral("用户名"), new QLineEdit);
    layout->addRow(QStringLiteral("密码"), password);
    auto* login = new QPushButton(QStringLiteral("登录"));
    layout->addRow(login);
    QObject::connect(login, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    return dialog.exec() == QDialog::Accepted ? 0 : 1;
}
