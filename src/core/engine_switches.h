#pragma once

#include <QByteArray>

// Switches for the web engine travel in QTWEBENGINE_CHROMIUM_FLAGS, which the engine reads once
// as it starts. Adds one ("--name" or "--name=value") unless the variable already has a switch
// of that name: a value set from outside wins. Call before the engine starts.
void AddEngineSwitch(const QByteArray& engineSwitch);

// Every page in a process of its own costs a renderer's memory for each room the user opens.
// Beyond three renderers, a new page shares one with pages of its site; a renderer that fails
// takes those pages with it, and each offers its reload. Call before the engine starts.
void LimitEngineRenderers();
