/*
 * Keeps one process-wide maker, replaced by each install; MakeNewsView returns null while none is
 * installed.
 */
#include "ui/NewsView.h"

namespace {
NewsViewMaker& Maker() {
    static NewsViewMaker maker;
    return maker;
}
}  // namespace

void InstallNewsViewMaker(NewsViewMaker maker) { Maker() = std::move(maker); }

std::unique_ptr<NewsView> MakeNewsView() { return Maker() ? Maker()() : nullptr; }
