/*
 * Mouse helpers that build a QMouseEvent with the given local point and its mapped global point,
 * then deliver it synchronously with QApplication::sendEvent. Press, release and double-click name
 * the left button, and the buttons argument gives the held state after the event. Moves name no
 * button, as Qt mouse moves do, and differ only in whether the left button is held.
 */
#pragma once
// Mouse events delivered straight to a widget, with the global position it would have.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

inline void SendMouse(QWidget* widget, QEvent::Type type, QPoint local,
                      Qt::MouseButton button = Qt::LeftButton,
                      Qt::MouseButtons buttons = Qt::NoButton) {
    // The global point is mapped when the event is built, so a widget that moves while handling a
    // drag still sees the offset from where it was.
    QMouseEvent event(type, QPointF(local), QPointF(widget->mapToGlobal(local)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Press(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
inline void Release(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}
inline void DoubleClick(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
}
inline void MoveHeld(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
inline void MoveFree(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
}
