/*
 * Stands in for the main window and keeps a record of every call: texts are appended to lists,
 * flags and the latest values sit in public fields, and the tests read these fields directly.
 * Status() and Elapsed() give the newest entry of their lists. SetChoiceBoxesEnabled sets both box
 * flags, while SetNodeBoxEnabled changes only the node box's flag. A test can set onStatus to
 * react to each status as it arrives.
 */
#pragma once
// The main window as a record of what the controller and the node choice did to it. The two
// combo boxes behave as editable boxes: an edit text, a list of items, selecting copies.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "app/ConnectionView.h"

class RecordingConnectionView : public ConnectionView {
public:
    void SetStatusText(const QString& text) override {
        statuses.append(text);
        // The text is already appended when the hook runs, so a handler that reads statuses sees
        // the new entry.
        if (onStatus) onStatus(text);
    }
    void ShowLinkButton(LinkButton shown) override { button = shown; }
    void ShowConnectingPicture(bool shown) override { picture = shown; }
    void SetElapsedText(const QString& text) override { elapsed.append(text); }
    void SetChoiceBoxesEnabled(bool enabled) override {
        gameBoxEnabled = enabled;
        nodeBoxEnabled = enabled;
    }
    void ShowProgressBar() override {
        progressShown = true;
        // Each showing of the bar starts a fresh list, so progress holds only the positions of the
        // current run.
        progress.clear();
    }
    void SetProgressPos(int position) override { progress.push_back(position); }
    void HideProgressBar() override { progressShown = false; }
    void RefreshNews() override { ++newsRefreshes; }
    QString GameText() const override { return gameText; }
    QStringList GameItems() const override { return gameItems; }
    void AddGameItem(const QString& name) override { gameItems.append(name); }
    // value(0) gives an empty string when the list is empty, so selecting from no items clears the
    // text instead of failing.
    void SelectFirstGameItem() override { gameText = gameItems.value(0); }
    QString NodeText() const override { return nodeText; }
    void AddNodeItem(const QString& name) override { nodeItems.append(name); }
    void RemoveFirstNodeItem() override {
        // Removing from an empty list does nothing, so repeated removals are harmless.
        if (!nodeItems.isEmpty()) nodeItems.removeFirst();
    }
    void SelectFirstNodeItem() override { nodeText = nodeItems.value(0); }
    void SetNodeBoxEnabled(bool enabled) override { nodeBoxEnabled = enabled; }
    void SetNodeListStatusText(const QString& text) override { nodeListStatus.append(text); }
    void SetLocationText(const QString& text) override { location = text; }

    // Before any status is set, size()-1 is -1, and value(-1) returns an empty QString rather than
    // failing.
    QString Status() const { return statuses.value(statuses.size() - 1); }
    QString Elapsed() const { return elapsed.value(elapsed.size() - 1); }

    QStringList statuses;
    std::function<void(const QString&)> onStatus;
    LinkButton button = LinkButton::Connect;
    bool picture = false;
    QStringList elapsed;
    bool gameBoxEnabled = true;
    bool nodeBoxEnabled = true;
    bool progressShown = false;
    std::vector<int> progress;  // positions since the bar was last shown
    int newsRefreshes = 0;
    QString gameText;
    QStringList gameItems;
    QString nodeText;
    QStringList nodeItems;
    QStringList nodeListStatus;
    QString location;
};
