#pragma once
// The main window as the connection controller and the start-up node choice see it. Every
// method is called on the window's thread only, never from a worker; workers reach the window
// through Scheduler::Post.

#include <QString>
#include <QStringList>

// The connect button 1017 and the disconnect button 1016 share one place on the face.
enum class LinkButton {
    Connect,     // connect shown and enabled, disconnect hidden and disabled
    Disconnect,  // disconnect shown and enabled, connect hidden and disabled
    Neither,     // both hidden and disabled (while a dial runs)
};

class ConnectionView {
public:
    virtual ~ConnectionView() = default;

    // The status line 1004: repaints, sets the text and lets pending window messages run
    // (which may call the controller again: it ignores what does not fit its state).
    virtual void SetStatusText(const QString& text) = 0;
    virtual void ShowLinkButton(LinkButton button) = 0;
    // The connecting picture 1075.
    virtual void ShowConnectingPicture(bool shown) = 0;
    // The elapsed-time field 1063 ("HH:MM:SS").
    virtual void SetElapsedText(const QString& text) = 0;
    // The game box 1049 and the node box 1048 together.
    virtual void SetChoiceBoxesEnabled(bool enabled) = 0;

    // The connect progress bar: control 12, smooth, range 0..100, in kConnectProgressRect.
    virtual void ShowProgressBar() = 0;
    virtual void SetProgressPos(int position) = 0;
    virtual void HideProgressBar() = 0;

    // Loads the service's news page again.
    virtual void RefreshNews() = 0;

    // The game box 1049: its edit text and its items.
    virtual QString GameText() const = 0;
    virtual QStringList GameItems() const = 0;
    virtual void AddGameItem(const QString& name) = 0;
    virtual void SelectFirstGameItem() = 0;

    // The node box 1048: its edit text and its items.
    virtual QString NodeText() const = 0;
    virtual void AddNodeItem(const QString& name) = 0;
    virtual void RemoveFirstNodeItem() = 0;
    virtual void SelectFirstNodeItem() = 0;
    virtual void SetNodeBoxEnabled(bool enabled) = 0;

    // The node list reading status, field 1035.
    virtual void SetNodeListStatusText(const QString& text) = 0;
    // The computer's public location, label 1059.
    virtual void SetLocationText(const QString& text) = 0;
};
