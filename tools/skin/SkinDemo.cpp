// skin_demo WINDOW [options]: shows one skinned window of the shipped skin with its buttons
// and sample controls, for looking at the skin and taking screenshots.
//   WINDOW               login | main | ip | game | guanbitishi
//   --program-dir DIR    where setting.ini and image/ are (default: the build's stage)
//   --at X,Y             where to place the window (default 40,40)
//   --hover KEY          show that button hovered      --press KEY    show it pressed
//   --disable KEY        disable it                    --show KEY     show a hidden button
//   --tooltip KEY        show its tooltip              --quit-after MS  close after MS
// No network is used: every text shown is sample text.

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QEnterEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <cstdio>
#include <map>

#include "core/ProgramPaths.h"
#include "skin/CColorStatic.h"
#include "skin/CSkinButton.h"
#include "skin/CSkinDialog.h"
#include "skin/FaceStyle.h"
#include "skin/SkinPalette.h"

namespace {

// Describes one demo window. templateId and templateSize build the dialog, keys name the button
// layout entries to create, and hiddenKeys lists those that start hidden.
struct Showcase {
    int templateId;
    QSize templateSize;
    QStringList keys;
    QStringList hiddenKeys;  // hidden in the window's template
};

// Windows the demo can show, keyed by the WINDOW argument; the map is built once on first call.
const std::map<QString, Showcase>& Showcases() {
    static const std::map<QString, Showcase> showcases = {
        {"login",
         {129, {235, 148},
          {"IDC_BUTTON_LOGIN", "IDC_BUTTON_CLOSE", "IDC_BUTTON_MINIZE", "IDC_BUTTON_REGIST",
           "IDC_BUTTON_FIND_PASSWORD", "IDC_HOME", "cz_online"},
          {"IDC_BUTTON_MINIZE"}}},
        {"main",
         {102, {481, 348},
          {"IDC_BUTTON_CLOSE", "IDC_BUTTON_MINIZE", "IDC_BUTTON_DISCONN", "IDC_BUTTON_CONNECT",
           "IDC_BUTTON_BACK", "IDC_BUTTON_CZ", "IDC_BUTTON_HELP", "IDC_BUTTON_USERCENTER",
           "IDC_BUTTON_GAMELIST", "IDC_BUTTON_IPLIST", "IDC_BUTTON5", "IDC_BUTTON6"},
          {"IDC_BUTTON_DISCONN", "IDC_BUTTON_BACK", "IDC_BUTTON5", "IDC_BUTTON6"}}},
        {"ip",
         {135, {310, 167},
          {"IDC_BUTTON1", "IDC_BUTTON_SelectGame", "IDC_BUTTON_FLUSH"},
          {"IDC_BUTTON_FLUSH"}}},
        {"game", {136, {277, 116}, {"OnBnClickedButtonGclose"}, {}}},
        {"guanbitishi", {137, {201, 100}, {"ID_BTN_SURE", "ID_BTN_CANCEL"}, {}}},
    };
    return showcases;
}

// Text colour is set through a style sheet using QColor::name's #rrggbb form.
QLabel* Label(QWidget* parent, const QRect& rect, const QString& text, QRgb colour) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(rect);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(colour).name()));
    return label;
}

// Sample controls where the real windows have theirs.
void AddSampleControls(CSkinDialog& dialog, const QString& name) {
    using skin::DluRect;
    // Each branch places one window's sample widgets, mostly in dialog units through DluRect and
    // some in pixels. An unknown name adds nothing, and every widget is a child of the dialog.
    if (name == "login") {
        auto* user = new QLineEdit(QStringLiteral("player2024"), &dialog);
        user->setGeometry(DluRect(51, 69, 120, 18));
        auto* password = new QLineEdit(QStringLiteral("password"), &dialog);
        password->setEchoMode(QLineEdit::Password);
        password->setGeometry(DluRect(51, 94, 120, 17));
        auto* remember = new QCheckBox(&dialog);
        // The 8×8-unit box is moved 1 px up and grown 4 px right and 2 px down.
        remember->setGeometry(DluRect(52, 120, 8, 8).adjusted(0, -1, 4, 2));
        remember->setChecked(true);
        Label(&dialog, DluRect(3, 138, 225, 8).adjusted(8, 0, 0, 0),
              QStringLiteral("网络检测完成，请登录"), skin::kTextSecondary);
    } else if (name == "main") {
        Label(&dialog, DluRect(57, 68, 66, 8), QStringLiteral("126.50 元"), skin::kTextPrimary);
        Label(&dialog, DluRect(56, 78, 104, 8), QStringLiteral("白金专线"), skin::kTextPrimary);
        // The date uses CColorStatic, so its colour is set through SetTextColor rather than a
        // style sheet.
        auto* term = new CColorStatic(&dialog);
        term->setGeometry(DluRect(55, 88, 90, 8).adjusted(0, -1, 0, 3));
        term->SetTextColor(QColor(skin::kCyanGlow));
        term->setText(QStringLiteral("2025-12-31"));
        Label(&dialog, DluRect(3, 275, 185, 16).adjusted(8, 0, 0, 0), QStringLiteral("成功登录"),
              skin::kTextSecondary);
        auto* news = Label(&dialog, QRect(22, 206, 170, 220),
                           QStringLiteral("· 新版本 5.5 发布，测速更准\n\n"
                                          "· 华东电信新增 4 条专线\n\n"
                                          "· 周末充值赠送 10% 时长\n\n"
                                          "· 凌晨 2:00 节点例行维护"),
                           skin::kTextSecondary);
        // QLabel centres text vertically by default; top alignment starts the four items at the
        // label's top.
        news->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        auto* games = new QComboBox(&dialog);
        games->setEditable(true);
        games->addItems({QStringLiteral("英雄联盟"), QStringLiteral("永劫无间")});
        games->setGeometry(381, 106, 191, 26);
        auto* nodes = new QComboBox(&dialog);
        nodes->setEditable(true);
        nodes->addItem(QStringLiteral("电信 上海 03 (23ms)"));
        nodes->setGeometry(381, 137, 190, 26);
    } else if (name == "ip") {
        auto* list = new QTreeWidget(&dialog);
        list->setGeometry(14, 48, 437, 172);
        list->setRootIsDecorated(false);
        list->setHeaderLabels({QStringLiteral("服务器名"), QStringLiteral("连接速度"),
                               QStringLiteral("服务状态")});
        const int width = list->viewport()->width() > 0 ? 435 : 435;
        list->setColumnWidth(0, int(width * 0.63));
        list->setColumnWidth(1, int(width * 0.15));
        list->setColumnWidth(2, int(width * 0.18));
        // Six sample rows, three columns each, converted from UTF-8.
        const char* rows[][3] = {
            {"上次连接线路：电信 上海 03", "23ms", "可连接"}, {"电信 上海 03", "23ms", "良好"},
            {"联通 北京 01", "31ms", "良好"}, {"电信 广州 02", "48ms", "良好"},
            {"移动 杭州 01", "76ms", "一般"}, {"网通 天津 02", "超时", "繁忙"},
        };
        for (const auto& row : rows)
            new QTreeWidgetItem(list, {QString::fromUtf8(row[0]), QString::fromUtf8(row[1]),
                                       QString::fromUtf8(row[2])});
        // Selects the second row.
        list->setCurrentItem(list->topLevelItem(1));
        Label(&dialog, QRect(16, 234, 220, 22),
              QStringLiteral("正在更新当前节点速度，可以随时选择..."), skin::kTextSecondary);
    } else if (name == "game") {
        auto* search = new QLineEdit(QStringLiteral("yx"), &dialog);
        search->setGeometry(DluRect(59, 11, 114, 12));
        auto* list = new QListWidget(&dialog);
        list->setGeometry(DluRect(18, 39, 223, 61));
        list->addItems({QStringLiteral("英雄联盟"), QStringLiteral("英雄联盟 (台服)"),
                        QStringLiteral("英雄无敌在线"), QStringLiteral("游侠客")});
        list->setCurrentRow(0);
    } else if (name == "guanbitishi") {
        auto* hide = new QRadioButton(&dialog);
        hide->setGeometry(DluRect(59, 49, 132, 10));
        hide->setChecked(true);
        auto* quit = new QRadioButton(&dialog);
        quit->setGeometry(DluRect(59, 64, 70, 10));
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("window", "login | main | ip | game | guanbitishi");
    const QCommandLineOption dirOption("program-dir", "setting.ini and image/", "dir",
                                       QStringLiteral(LARKWAY_STAGE_DIR));
    const QCommandLineOption atOption("at", "window position", "x,y", "40,40");
    const QCommandLineOption hoverOption("hover", "hovered button", "key");
    const QCommandLineOption pressOption("press", "pressed button", "key");
    const QCommandLineOption disableOption("disable", "disabled button", "key");
    const QCommandLineOption showOption("show", "shown hidden button", "key");
    const QCommandLineOption tipOption("tooltip", "button whose tooltip is shown", "key");
    const QCommandLineOption quitOption("quit-after", "close after this many ms", "ms");
    parser.addOptions({dirOption, atOption, hoverOption, pressOption, disableOption, showOption,
                       tipOption, quitOption});
    parser.addHelpOption();
    parser.process(app);

    // The window name defaults to login when none is given, and an unknown name exits with 2.
    const QString name = parser.positionalArguments().value(0, QStringLiteral("login"));
    const auto found = Showcases().find(name);
    if (found == Showcases().end()) {
        std::fprintf(stderr, "skin_demo: unknown window %s\n", qPrintable(name));
        return 2;
    }
    const Showcase& showcase = found->second;
    QString dir = parser.value(dirOption);
    // The directory is normalised to end in a slash before SetProgramDirectory.
    if (!dir.endsWith(u'/')) dir += u'/';
    SetProgramDirectory(dir);
    skin::StyleToolTips();

    CSkinDialog dialog(showcase.templateId, showcase.templateSize);
    dialog.setWindowTitle(QStringLiteral("Larkway"));
    AddSampleControls(dialog, name);
    dialog.LoadSkin(name);
    std::map<QString, CSkinButton*> buttons;
    for (const QString& key : showcase.keys) {
        auto* button = new CSkinButton(&dialog);
        dialog.LayoutButton(*button, key);
        // A button is visible unless its template hides it, though --show overrides that.
        button->setVisible(!showcase.hiddenKeys.contains(key) || parser.values(showOption).contains(key));
        // Showing the disconnect button hides the connect button, so only one of the pair appears.
        if (key == "IDC_BUTTON_CONNECT" && parser.values(showOption).contains("IDC_BUTTON_DISCONN"))
            button->hide();
        // Each click prints its key and flushes stdout at once, so a process reading the output
        // sees it immediately.
        QObject::connect(button, &QPushButton::clicked, [key] {
            std::printf("clicked %s\n", qPrintable(key));
            std::fflush(stdout);
        });
        // These four keys also close the dialog through reject. As the only window, closing it
        // ends the application under Qt's default quit-on-last-window behaviour.
        if (key == "IDC_BUTTON_CLOSE" || key == "IDC_BUTTON1" || key == "OnBnClickedButtonGclose" ||
            key == "ID_BTN_CANCEL")
            QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);
        buttons[key] = button;
    }
    // A missing or non-numeric coordinate becomes 0.
    const QStringList at = parser.value(atOption).split(u',');
    dialog.move(at.value(0).toInt(), at.value(1).toInt());
    dialog.show();

    // Simulated states are applied 300 ms after show, from the running event loop. Options that
    // are not given yield an empty key, which matches no button.
    QTimer::singleShot(300, [&] {
        if (auto it = buttons.find(parser.value(hoverOption)); it != buttons.end()) {
            const QPointF centre = QRectF(it->second->rect()).center();
            // Hover is faked with an enter event and then a mouse move at the button centre, given
            // in button, dialog and global coordinates.
            QEnterEvent enter(centre, it->second->mapTo(&dialog, centre),
                              it->second->mapToGlobal(centre));
            QApplication::sendEvent(it->second, &enter);
            QMouseEvent move(QEvent::MouseMove, centre, it->second->mapToGlobal(centre),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(it->second, &move);
        }
        // setDown holds the pressed look without emitting a click.
        if (auto it = buttons.find(parser.value(pressOption)); it != buttons.end())
            it->second->setDown(true);
        if (auto it = buttons.find(parser.value(disableOption)); it != buttons.end())
            it->second->setEnabled(false);
        if (auto it = buttons.find(parser.value(tipOption)); it != buttons.end())
            QToolTip::showText(it->second->mapToGlobal(QPoint(8, it->second->height() + 4)),
                               it->second->toolTip(), it->second);
    });
    // Without --quit-after the demo runs until the dialog is closed.
    if (parser.isSet(quitOption))
        QTimer::singleShot(parser.value(quitOption).toInt(), &app, &QApplication::quit);
    return app.exec();
}
