#pragma once
// Handlers of the shared grid font-size buttons: the button's tag holds the grid, and the
// size the user gives a module screen's grid is kept per module, so the grid opens with it
// next time.
class QObject;
class TDBGridEh;

class TOperateControlClass {
public:
    // The grid in the sender's tag one point larger (Add) or smaller (Decrease).
    static void ControlAddFontSize(QObject *sender);
    static void ControlDecreaseFontSize(QObject *sender);
};

// The grid's font size changed by delta points (never below 1 point); when the grid belongs
// to a module screen, the new size is stored as that module's "DBGridFontSize". Returns the
// new size; 0 for no grid.
int ChangeGridFontSize(TDBGridEh *grid, int delta);
