#pragma once

#include "app/LogView.h"

#include <QCoreApplication>
#include <QTest>

// A log view on the screen, at the main window's design size, as the benchmarks measure
// it: painting and wrapping are part of every figure.
struct ShownView
{
    ShownView()
    {
        view.resize(640, 360);
        view.show();
        (void)QTest::qWaitForWindowExposed(&view);
        QCoreApplication::processEvents();
    }
    TLogView view;
};
