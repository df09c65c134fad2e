// Precompiled header of the GUI library: the core's, and the widget classes
// nearly every window, page and widget uses.
#pragma once
#include "core/pch.h"
#ifdef __cplusplus
#include <QWidget>
#include <QLabel>
#include <QPushButton>
#include <QPainter>
#endif
