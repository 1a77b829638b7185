/*
 * Paints the face of each skinned window and pairs it with that window's button styles and
 * captions. Each face painter starts with PaintFaceBase and a band height, then layers emblem,
 * text, wells and panels through the ArtworkPainter helpers; the secondary windows share
 * PaintTitleBar for their top strip. Areas that controls will cover come from skin::DluRect, while
 * decoration uses fixed coordinates. ShippedWindows is the only function visible outside this
 * file: it binds each painter, the template size and the corner radius into one WindowArt entry
 * per window.
 */
#include "WindowFaces.h"

#include <QPainterPath>

#include "skin/DialogUnits.h"
#include "skin/SkinPalette.h"

namespace art {
namespace {

using skin::DluRect;

// kLeft and kRight also centre text vertically in its rect; kCentre centres it both ways.
constexpr int kCentre = Qt::AlignCenter;
constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int kRight = Qt::AlignRight | Qt::AlignVCenter;

// The small title of the secondary windows: emblem, title, optional hint.
void PaintTitleBar(QPainter& p, QSize size, const QString& title, const QString& hint = {}) {
    PaintFaceBase(p, size, 36);
    PaintEmblem(p, QRectF(12, 9, 18, 18));
    PaintText(p, QRectF(38, 6, 200, 24), title, skin::kTextPrimary, 14, kLeft, QFont::Bold);
    if (!hint.isEmpty()) {
        // The hint starts 12 px after the measured width of the title, measured at the title's
        // size and weight, so it follows a title of any length: a title 96 px wide puts the hint
        // at x = 38 + 96 + 12 = 146.
        const double titleWidth = QFontMetricsF(UiFont(14, QFont::Bold)).horizontalAdvance(title);
        PaintText(p, QRectF(38 + titleWidth + 12, 6, 220, 24), hint, skin::kTextMuted, 11, kLeft);
    }
}

// The badge is vertically centred 16 px in from the tile's left edge. icon 0 draws a route, 1 a
// shield, and any other value a gauge. The title and line start at left + 70 (badge right at left
// + 56, plus 14), and width - 80 ends them 10 px inside the right edge.
void PaintFeatureTile(QPainter& p, const QRectF& rect, int icon, const QString& title,
                      const QString& line) {
    PaintPanel(p, rect);
    const QRectF badge(rect.left() + 16, rect.center().y() - 20, 40, 40);
    // The gradient radius of 22 is larger than the badge's radius of 20, so the rim shows a colour
    // just short of the outer stop.
    QRadialGradient g(badge.center(), 22);
    g.setColorAt(0, QColor(skin::kTeal).darker(140));
    g.setColorAt(1, QColor(skin::kNavyLight));
    p.setPen(QPen(QColor(skin::kTeal), 1.2));
    p.setBrush(g);
    p.drawEllipse(badge);
    const QPointF c = badge.center();
    // Every icon stroke uses this 2 px round-capped pen, and the brush is cleared so paths draw as
    // outlines.
    p.setPen(QPen(QColor(skin::kCyanGlow), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (icon == 0) {  // route: a winding path between two nodes
        QPainterPath route;
        route.moveTo(c + QPointF(-10, 8));
        route.cubicTo(c + QPointF(-2, 8), c + QPointF(2, -8), c + QPointF(10, -8));
        p.drawPath(route);
        // The brush is set only after the route is stroked, so only the two end nodes are filled;
        // the pen still outlines them.
        p.setBrush(QColor(skin::kCyanGlow));
        p.drawEllipse(c + QPointF(-10, 8), 2.5, 2.5);
        p.drawEllipse(c + QPointF(10, -8), 2.5, 2.5);
    } else if (icon == 1) {  // shield
        QPainterPath shield;
        shield.moveTo(c + QPointF(0, -11));
        shield.lineTo(c + QPointF(9, -7));
        shield.cubicTo(c + QPointF(9, 3), c + QPointF(5, 8), c + QPointF(0, 11));
        shield.cubicTo(c + QPointF(-5, 8), c + QPointF(-9, 3), c + QPointF(-9, -7));
        shield.closeSubpath();
        p.drawPath(shield);
        // A check mark drawn inside the shield outline.
        p.drawPolyline(QPolygonF({c + QPointF(-4, 0), c + QPointF(-1, 3), c + QPointF(5, -4)}));
    } else {  // gauge
        // Qt arc angles are in sixteenths of a degree: the arc starts at 20° and spans 140°
        // counter-clockwise, over the top. Its rect spans y from c.y - 9 to c.y + 13, so its
        // centre is c + (0, 2), the same point the needle pivots on.
        p.drawArc(QRectF(c.x() - 11, c.y() - 9, 22, 22), 20 * 16, 140 * 16);
        p.drawLine(c + QPointF(0, 2), c + QPointF(6, -5));
        p.setBrush(QColor(skin::kCyanGlow));
        p.drawEllipse(c + QPointF(0, 2), 2.2, 2.2);
    }
    PaintText(p, QRectF(badge.right() + 14, rect.top() + 16, rect.width() - 80, 20), title,
              skin::kTextPrimary, 14, kLeft, QFont::Bold);
    PaintText(p, QRectF(badge.right() + 14, rect.top() + 38, rect.width() - 80, 18), line,
              skin::kTextSecondary, 12, kLeft);
}

// The label rects start at x = 14 and are user.left() - 24 wide, so right-aligned captions end 10
// px before their well.
void PaintLoginFace(QPainter& p, QSize size) {
    PaintFaceBase(p, size, 30);
    PaintEmblem(p, QRectF(10, 7, 16, 16));
    PaintText(p, QRectF(32, 4, 60, 22), QStringLiteral("Larkway"), skin::kTextPrimary, 13, kLeft,
              QFont::Bold);
    PaintText(p, QRectF(92, 4, 80, 22), QStringLiteral("网游加速器"), skin::kTextSecondary, 12,
              kLeft);

    PaintNetworkMotif(p, QRectF(190, 34, 160, 70));
    PaintWordmark(p, QPointF(22, 76), 36);
    PaintText(p, QRectF(24, 82, 300, 18), QStringLiteral("智能选路 · 极速畅玩 · 稳定低延迟"),
              skin::kTextSecondary, 12, kLeft);

    const QRect user = DluRect(51, 69, 120, 18);
    const QRect password = DluRect(51, 94, 120, 17);
    PaintWell(p, user);
    PaintWell(p, password);
    PaintText(p, QRectF(14, user.top(), user.left() - 24, user.height()), QStringLiteral("账 号"),
              skin::kTextPrimary, 13, kRight, QFont::Medium);
    PaintText(p, QRectF(14, password.top(), password.left() - 24, password.height()),
              QStringLiteral("密 码"), skin::kTextPrimary, 13, kRight, QFont::Medium);

    // Only the caption is painted for the remember box: it starts 6 px right of the box and is 3
    // px taller above and below the box, so it stays vertically centred on it.
    const QRect remember = DluRect(52, 120, 8, 8);
    PaintText(p, QRectF(remember.right() + 6, remember.top() - 3, 80, remember.height() + 6),
              QStringLiteral("记住密码"), skin::kTextSecondary, 12, kLeft);

    // The status line sits under a faint rule.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // The half-pixel y keeps the 1 px rule on a single pixel row; it is inset 12 px from both
    // sides.
    p.drawLine(QPointF(12, 221.5), QPointF(size.width() - 12, 221.5));
}

void PaintMainFace(QPainter& p, QSize size) {
    PaintFaceBase(p, size, 88);
    PaintEmblem(p, QRectF(20, 20, 48, 48));
    PaintWordmark(p, QPointF(80, 50), 30);
    PaintText(p, QRectF(82, 54, 260, 20), QStringLiteral("网游加速器  ·  专属游戏通道"),
              skin::kTeal, 13, kLeft);

    // Account card: the three labels sit right of these captions.
    PaintPanel(p, QRectF(8, 100, 196, 64));
    // captions and rows are parallel arrays indexed together. Each caption is right-aligned in a
    // rect from x 16 to 82, starting 1 px above its row.
    const char* captions[] = {"余额：", "服务：", "到期："};
    const int rows[] = {111, 127, 143};
    for (int i = 0; i < 3; ++i)
        PaintText(p, QRectF(16, rows[i] - 1, 66, 15), QString::fromUtf8(captions[i]),
                  skin::kTextSecondary, 12, kRight);

    // News area (the news view is laid over it).
    const QRect news = DluRect(5, 105, 129, 164);
    // The heading comes from PaintPanel; the panel body is left for the news view.
    PaintPanel(p, news, QStringLiteral("最新公告"));

    // Console: game and node rows, the connect button's ring, a tip.
    const QRectF console(214, 100, 500, 336);
    PaintPanel(p, console);
    PaintNetworkMotif(p, QRectF(222, 330, 484, 100));
    const QRect gameBox(381, 106, 191, 26);
    const QRect nodeBox(381, 137, 190, 26);
    PaintWell(p, gameBox);
    PaintWell(p, nodeBox);
    PaintText(p, QRectF(240, gameBox.top(), 130, gameBox.height()), QStringLiteral("加速游戏"),
              skin::kTextPrimary, 13, kRight, QFont::Medium);
    PaintText(p, QRectF(240, nodeBox.top(), 130, nodeBox.height()), QStringLiteral("加速节点"),
              skin::kTextPrimary, 13, kRight, QFont::Medium);
    // A teal dot sits at x = 306 on each row's vertical centre, left of its right-aligned caption.
    for (const QRect& row : {gameBox, nodeBox}) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(skin::kTeal));
        p.drawEllipse(QPointF(306, row.center().y() + 0.5), 3, 3);
    }

    // The three ellipses have vertical radii 72, 88 and 104 and horizontal radii 40 px wider (112,
    // 128, 144). Their alpha falls 60, 42, 24, and only the middle one is dashed.
    const QPointF hub(447, 274.5);
    for (int i = 0; i < 3; ++i) {
        const double r = 72 + i * 16;
        p.setPen(QPen(QColor(0x1F, 0xC8, 0xD0, 60 - i * 18), 1.2, i == 1 ? Qt::DashLine
                                                                           : Qt::SolidLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(hub, r + 40, r);
    }
    // The tip is centred across 466 px from the console's left edge.
    PaintText(p, QRectF(214, 318, 466, 20), QStringLiteral("选好游戏和节点，一键开始加速"),
              skin::kTextMuted, 12, kCentre);

    // Status line rule and the feature band.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // The same faint half-pixel rule as the login face, inset 8 px here.
    p.drawLine(QPointF(8, 443.5), QPointF(size.width() - 8, 443.5));
    const QString titles[] = {QStringLiteral("智能选路"), QStringLiteral("专线加速"),
                              QStringLiteral("实时测速")};
    const QString lines[] = {QStringLiteral("自动匹配最快的加速节点"),
                             QStringLiteral("游戏数据走专属通道"),
                             QStringLiteral("节点延迟随时刷新")};
    // The tiles are 228 px wide on a 237 px pitch, leaving 9 px gaps at x = 8, 245 and 482. The
    // index doubles as the icon, giving route, shield and gauge in order.
    for (int i = 0; i < 3; ++i)
        PaintFeatureTile(p, QRectF(8 + i * 237, 482, 228, 74), i, titles[i], lines[i]);
}

// A title bar with a hint over one list well at fixed coordinates.
void PaintNodeListFace(QPainter& p, QSize size) {
    PaintTitleBar(p, size, QStringLiteral("选择加速节点"),
                  QStringLiteral("延迟越低，游戏越流畅"));
    PaintWell(p, QRectF(14, 48, 437, 172));
}

// The magnifier is placed from the search well's vertical centre, so it follows the well's
// dialog-unit position. The label runs from x 31 to 2 px short of the well.
void PaintGamePickerFace(QPainter& p, QSize size) {
    PaintFaceBase(p, size, 48);
    const QRect search = DluRect(59, 11, 114, 12);
    // Magnifier.
    p.setPen(QPen(QColor(skin::kTeal), 2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(13, search.center().y() - 7, 11, 11));
    p.drawLine(QPointF(22, search.center().y() + 2.5), QPointF(26.5, search.center().y() + 7));
    PaintText(p, QRectF(31, search.top() - 3, search.left() - 33, search.height() + 6),
              QStringLiteral("搜索游戏"), skin::kTextPrimary, 12, kLeft, QFont::Bold);
    PaintWell(p, search);
    PaintText(p, QRectF(search.right() + 10, search.top() - 2, 116, search.height() + 4),
              QStringLiteral("拼音首字母或游戏名"), skin::kTextMuted, 11, kLeft);

    const QRect list = DluRect(18, 39, 223, 61);
    PaintWell(p, list);
    // The hint sits 6 px below the list well, aligned with its left edge.
    PaintText(p, QRectF(list.left(), list.bottom() + 6, 300, 18),
              QStringLiteral("单击游戏名称即可选中"), skin::kTextMuted, 11, kLeft);
}

// Each option's text starts 19 px right of its DluRect, leaving that strip at the left of each
// option area unpainted.
void PaintClosePromptFace(QPainter& p, QSize size) {
    PaintTitleBar(p, size, QStringLiteral("关闭提示"));
    const QRect hide = DluRect(59, 49, 132, 10);
    const QRect quit = DluRect(59, 64, 70, 10);
    PaintText(p, QRectF(hide.left(), 46, 210, 22), QStringLiteral("您点击了关闭按钮，您希望："),
              skin::kTextPrimary, 13, kLeft);
    PaintText(p, QRectF(hide.left() + 19, hide.top() - 2, 190, hide.height() + 4),
              QStringLiteral("最小化到系统托盘，不退出"), skin::kTextSecondary, 12, kLeft);
    PaintText(p, QRectF(quit.left() + 19, quit.top() - 2, 190, quit.height() + 4),
              QStringLiteral("退出 Larkway"), skin::kTextSecondary, 12, kLeft);

    // A question badge on the left.
    const QRectF badge(26, 66, 46, 46);
    // Uses the same badge recipe as PaintFeatureTile, scaled up to a 23 px badge radius with a 26
    // px gradient and a lighter centre (darker(130)).
    QRadialGradient g(badge.center(), 26);
    g.setColorAt(0, QColor(skin::kTeal).darker(130));
    g.setColorAt(1, QColor(skin::kNavyLight));
    p.setPen(QPen(QColor(skin::kTeal), 1.5));
    p.setBrush(g);
    p.drawEllipse(badge);
    PaintText(p, badge, QStringLiteral("?"), skin::kCyanGlow, 26, kCentre, QFont::Bold);
}

}  // namespace

// Five entries, one per window, each holding a layout name, template size, corner radius, face
// painter and buttons. Close and Minimize buttons get an empty caption. Button keys identify
// buttons in the layout, so their spelling must stay exactly as written, even where it is
// irregular.
std::vector<WindowArt> ShippedWindows() {
    using S = ButtonStyle;
    return {
        {QStringLiteral("login"), QSize(235, 148), 10, PaintLoginFace,
         {{QStringLiteral("IDC_BUTTON_LOGIN"), S::Primary, QStringLiteral("登 录")},
          {QStringLiteral("IDC_BUTTON_CLOSE"), S::Close, {}},
          {QStringLiteral("IDC_BUTTON_MINIZE"), S::Minimize, {}},
          {QStringLiteral("IDC_BUTTON_REGIST"), S::Link, QStringLiteral("注册新账号")},
          {QStringLiteral("IDC_BUTTON_FIND_PASSWORD"), S::Link, QStringLiteral("找回密码")},
          {QStringLiteral("IDC_HOME"), S::Link, QStringLiteral("官方网站")},
          {QStringLiteral("cz_online"), S::Link, QStringLiteral("在线充值")}}},
        {QStringLiteral("main"), QSize(481, 348), 12, PaintMainFace,
         {{QStringLiteral("IDC_BUTTON_CLOSE"), S::Close, {}},
          {QStringLiteral("IDC_BUTTON_MINIZE"), S::Minimize, {}},
          {QStringLiteral("IDC_BUTTON_DISCONN"), S::Stop, QStringLiteral("断开连接")},
          {QStringLiteral("IDC_BUTTON_CONNECT"), S::Go, QStringLiteral("开始加速")},
          {QStringLiteral("IDC_BUTTON_BACK"), S::Secondary, QStringLiteral("联系我们")},
          {QStringLiteral("IDC_BUTTON_CZ"), S::Secondary, QStringLiteral("账号注册")},
          {QStringLiteral("IDC_BUTTON_HELP"), S::Secondary, QStringLiteral("在线客服")},
          {QStringLiteral("IDC_BUTTON_USERCENTER"), S::Secondary, QStringLiteral("用户中心")},
          {QStringLiteral("IDC_BUTTON_GAMELIST"), S::Secondary, QStringLiteral("选择游戏")},
          {QStringLiteral("IDC_BUTTON_IPLIST"), S::Secondary, QStringLiteral("选择节点")},
          {QStringLiteral("IDC_BUTTON5"), S::Secondary, QStringLiteral("更多")},
          {QStringLiteral("IDC_BUTTON6"), S::Secondary, QStringLiteral("更多")}}},
        {QStringLiteral("ip"), QSize(310, 167), 10, PaintNodeListFace,
         {{QStringLiteral("IDC_BUTTON1"), S::Close, {}},
          {QStringLiteral("IDC_BUTTON_SelectGame"), S::Primary, QStringLiteral("确定选择")},
          {QStringLiteral("IDC_BUTTON_FLUSH"), S::Secondary, QStringLiteral("刷新延迟")}}},
        {QStringLiteral("game"), QSize(277, 116), 10, PaintGamePickerFace,
         {{QStringLiteral("OnBnClickedButtonGclose"), S::Close, {}}}},
        {QStringLiteral("guanbitishi"), QSize(201, 100), 8, PaintClosePromptFace,
         {{QStringLiteral("ID_BTN_SURE"), S::Primary, QStringLiteral("确 定")},
          {QStringLiteral("ID_BTN_CANCEL"), S::Secondary, QStringLiteral("取 消")}}},
    };
}

}  // namespace art
