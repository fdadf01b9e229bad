#pragma once
// Test hooks of OLE drag and drop: the OLE start count, what a window was told (DragAcceptFiles and its drop
// target), and a data object with a file list, so that tests can call a target's DragEnter, DragOver, DragLeave
// and Drop themselves (the window layer only ever calls DragEnter and Drop).
#include <string>
#include <vector>

#include "platform/win32/ole.h"

namespace platform::windows::testing {

// OleInitialize calls not yet matched by OleUninitialize; reset_ole sets it to 0.
int ole_initialize_count();
void reset_ole();

bool accepts_files(HWND window);
// The target RegisterDragDrop gave the window, or null.
IDropTarget* drop_target(HWND window);

// A data object (reference count 1) that offers the files as the shell's file list (CF_HDROP), with the point
// in its header.
IDataObject* make_file_drop(const std::vector<std::string>& files, POINT point);

} // namespace platform::windows::testing
