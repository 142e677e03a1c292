// Popup menus from the test module's templates: loading, sub-menus, the
// enabled state of items, tracking with the scripted user's pick, and the
// errors of bad handles and missing or damaged templates.
#include "window_fixture.h"

namespace {

// Loads menus from the test module, changes the state of their items and tracks them while a
// script picks or cancels. TrackPopupMenu plays the script steps itself, so these tests call it
// directly after HostUiScriptSet, without HostUiRun. The outcome is read in three places: the
// return value, the WM_COMMAND messages queued for the owner, and the journal, which records what
// was shown and picked. Sub-menu handles belong to the loaded menu and die with it, so only the
// top one is destroyed.
class MenuTest : public WindowTest {
 protected:
  HMENU Load(WORD id) { return LoadMenuW(module_, MAKEINTRESOURCEW(id)); }
  HWND Owner() { return Make(u"ZeltTestWindow", WS_OVERLAPPEDWINDOW | WS_VISIBLE, {50, 50, 350, 250}); }
  // The WM_COMMAND ids posted to owner, taken from the queue.
  static std::vector<WORD> PostedCommands(HWND owner) {
    // Only WM_COMMAND is taken out; other messages for the owner stay queued. Removing them also
    // keeps one row's commands from being counted in the next.
    std::vector<WORD> ids;
    MSG m;
    while (PeekMessageW(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(LOWORD(m.wParam));
    return ids;
  }
};

TEST_F(MenuTest, LoadMissingOrDamagedTemplatesFail) {
  struct Case {
    HINSTANCE module;
    WORD id;
    DWORD error;
  } cases[] = {
      {nullptr, 399, ERROR_RESOURCE_DATA_NOT_FOUND},  // no such module
      {module_, 399, ERROR_RESOURCE_NAME_NOT_FOUND},
      {module_, 401, ERROR_RESOURCE_DATA_NOT_FOUND},  // nested too deep
      {module_, 402, ERROR_RESOURCE_DATA_NOT_FOUND},  // shared sub-menus: too many items in all
  };
  for (const Case& c : cases) {
    // Cleared before each call, so an error left by the row before cannot pass for this one's.
    SetLastError(0);
    // A null module in the table marks the row for a bad handle. Null itself would not do, because
    // Win32 takes it to mean the calling program.
    HINSTANCE module = c.module != nullptr ? c.module : reinterpret_cast<HINSTANCE>(0x1234);
    EXPECT_EQ(LoadMenuW(module, MAKEINTRESOURCEW(c.id)), nullptr) << c.id;
    EXPECT_EQ(GetLastError(), c.error) << c.id;
  }
  SetLastError(0);
  EXPECT_EQ(LoadMenuW(module_, u"Named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  // Shared sub-menus within the bound still make a menu, each its own.
  HMENU wide = Load(403);
  ASSERT_NE(wide, nullptr);
  // Positions 0 and 15 must give different handles. Item 815 is then greyed in one copy and asked
  // for in the other: the second call still answers MF_ENABLED, where a shared sub-menu would
  // answer MF_GRAYED.
  EXPECT_NE(GetSubMenu(wide, 0), GetSubMenu(wide, 15));
  EXPECT_EQ(EnableMenuItem(GetSubMenu(wide, 15), 815, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(EnableMenuItem(GetSubMenu(wide, 0), 815, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_TRUE(DestroyMenu(wide));
}

// The bar has sub-menus at positions 0 and 1, and position 2 lies past its end. Asking for a
// sub-menu gives null both for a missing position and for an item that is a plain command.
TEST_F(MenuTest, SubMenusAndItemStates) {
  HMENU bar = Load(400);
  ASSERT_NE(bar, nullptr);
  HMENU edit = GetSubMenu(bar, 0);
  ASSERT_NE(edit, nullptr);
  EXPECT_NE(GetSubMenu(bar, 1), nullptr);
  EXPECT_EQ(GetSubMenu(bar, 2), nullptr);
  EXPECT_EQ(GetSubMenu(edit, 0), nullptr) << "a command has no sub-menu";
  EXPECT_NE(GetSubMenu(edit, 3), nullptr);
  // Each call answers the state before it.
  struct Case {
    UINT which, flags;
    BOOL previous;
  } cases[] = {
      {0, MF_BYPOSITION | MF_GRAYED, MF_ENABLED},
      {0, MF_BYPOSITION | MF_ENABLED, MF_GRAYED},
      {411, MF_BYCOMMAND | MF_DISABLED, MF_ENABLED},
      {0, MF_BYPOSITION | MF_ENABLED, MF_DISABLED},
      {2, MF_BYPOSITION | MF_ENABLED, MF_GRAYED},  // greyed in the template
      {412, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED},
      {431, MF_BYCOMMAND | MF_GRAYED, MF_ENABLED},  // found in the sub-menu
      {431, MF_BYCOMMAND | MF_ENABLED, MF_GRAYED},
      {4, MF_BYPOSITION | MF_GRAYED, -1},
      {999, MF_BYCOMMAND | MF_GRAYED, -1},
  };
  // The rows work on one menu and build on each other, so their order matters. The first greys
  // position 0 and the second must therefore answer MF_GRAYED; 411 is the id of that same item, so
  // disabling it by command shows up in the following row by position. An item that is not found
  // gives -1.
  for (const Case& c : cases) EXPECT_EQ(EnableMenuItem(edit, c.which, c.flags), c.previous) << c.which;
  EXPECT_TRUE(DestroyMenu(bar));
}

TEST_F(MenuTest, BadHandlesFailWithTheMenuError) {
  HMENU bar = Load(400);
  ASSERT_NE(bar, nullptr);
  // The sub-menu has to be fetched while the bar is alive. Destroying the bar then leaves two
  // stale handles to try, the bar's own and this one.
  HMENU edit = GetSubMenu(bar, 0);
  ASSERT_TRUE(DestroyMenu(bar));
  HWND owner = Owner();
  const HMENU bad[] = {nullptr, reinterpret_cast<HMENU>(0x42), bar, edit};  // destroyed with its parent
  for (HMENU h : bad) {
    SetLastError(0);
    EXPECT_EQ(GetSubMenu(h, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    SetLastError(0);
    // Failure is -1 and not 0, because 0 is MF_ENABLED, a valid earlier state.
    EXPECT_EQ(EnableMenuItem(h, 0, MF_BYPOSITION | MF_GRAYED), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(TrackPopupMenu(h, TPM_LEFTBUTTON, 10, 10, 0, owner, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(DestroyMenu(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
  }
  EXPECT_TRUE(HostMenuJournal().empty()) << "nothing was shown";
}

// With TPM_RETURNCMD the picked id is the return value and nothing is posted. Without it the call
// answers TRUE even for a cancelled menu, and the id goes to the owner as WM_COMMAND.
TEST_F(MenuTest, TrackingPostsThePickedCommandToTheOwner) {
  HWND owner = Owner();
  struct Case {
    std::vector<HostUiStep> steps;
    UINT flags;
    BOOL result;
    std::vector<WORD> posted;
    // The id the journal holds as picked, whether it was posted or returned; 0 when the menu was
    // cancelled.
    UINT journalled;
    // One for a pick that was refused, or for a script that ended with the menu still up.
    size_t errors;
  } cases[] = {
      {{HostUiStep::Pick(0)}, TPM_LEFTBUTTON, TRUE, {411}, 411, 0},
      {{HostUiStep::Pick(-1)}, TPM_LEFTBUTTON, TRUE, {}, 0, 0},
      {{HostUiStep::Pick(0)}, TPM_RETURNCMD, 411, {}, 411, 0},
      {{HostUiStep::Pick(-1)}, TPM_RETURNCMD, 0, {}, 0, 0},
      // A greyed item, a separator or a sub-menu cannot be chosen: the menu
      // stays up for the next step.
      {{HostUiStep::Pick(2), HostUiStep::Pick(0)}, TPM_LEFTBUTTON, TRUE, {411}, 411, 1},
      {{HostUiStep::Pick(1), HostUiStep::Pick(-1)}, TPM_LEFTBUTTON, TRUE, {}, 0, 1},
      {{HostUiStep::Pick(3), HostUiStep::Pick(-1)}, TPM_LEFTBUTTON, TRUE, {}, 0, 1},
      {{HostUiStep::Pick(7), HostUiStep::Pick(-1)}, TPM_LEFTBUTTON, TRUE, {}, 0, 1},
      // A script that runs out cancels the menu and says so.
      {{}, TPM_LEFTBUTTON, TRUE, {}, 0, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    HMENU bar = Load(400);
    ASSERT_NE(bar, nullptr);
    HostUiScriptSet(c.steps);
    // The steps are consumed inside this call, which returns once an item is picked, the menu is
    // cancelled or the script runs out.
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(bar, 0), c.flags, 60, 70, 0, owner, nullptr), c.result) << i;
    EXPECT_EQ(PostedCommands(owner), c.posted) << i;
    EXPECT_EQ(HostUiScriptErrors().size(), c.errors) << i;
    const std::vector<HostMenuRecord> journal = HostMenuJournal();
    // A refused pick does not open the menu again, so even the rows with two steps leave a single
    // record.
    ASSERT_EQ(journal.size(), 1u) << i;
    EXPECT_EQ(journal[0].picked, c.journalled) << i;
    EXPECT_EQ(journal[0].owner, owner);
    EXPECT_EQ(journal[0].at.x, 60);
    EXPECT_EQ(journal[0].at.y, 70);
    DestroyMenu(bar);
    HostUiScriptReset();
  }
}

// Swaps the states of two items before tracking: position 0 becomes grey and position 2, grey in
// the template, becomes enabled. The pick of 0 is then refused and the pick of 2 posts 412, so
// both the choice and the journal follow the current states and not the template.
TEST_F(MenuTest, TheJournalShowsTheItemsAsTracked) {
  HWND owner = Owner();
  HMENU bar = Load(400);
  HMENU edit = GetSubMenu(bar, 0);
  EnableMenuItem(edit, 0, MF_BYPOSITION | MF_GRAYED);
  EnableMenuItem(edit, 2, MF_BYPOSITION | MF_ENABLED);
  HostUiScriptSet({HostUiStep::Pick(0), HostUiStep::Pick(2)});
  EXPECT_TRUE(TrackPopupMenu(edit, TPM_LEFTBUTTON, 0, 0, 0, owner, nullptr));
  EXPECT_EQ(PostedCommands(owner), std::vector<WORD>{412});
  const std::vector<HostMenuRecord> journal = HostMenuJournal();
  ASSERT_EQ(journal.size(), 1u);
  // Refers into the local copy of the journal and is valid as long as that copy lives.
  const std::vector<HostMenuItemRecord>& items = journal[0].items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].id, 411u);
  EXPECT_EQ(items[0].text, u"First");
  EXPECT_EQ(items[0].state, MF_GRAYED);
  EXPECT_EQ(items[1].state, MF_SEPARATOR);
  EXPECT_EQ(items[2].state, MF_ENABLED);
  EXPECT_EQ(items[3].state, MF_POPUP);
  DestroyMenu(bar);
}

TEST_F(MenuTest, TrackingNeedsAnOwnerAndOneMenuAtATime) {
  HMENU bar = Load(400);
  HWND owner = Owner();
  HWND gone = Owner();
  // Leaves a handle that was once a real window, so the failure below comes from the owner and not
  // from the menu, which is valid.
  DestroyWindow(gone);
  SetLastError(0);
  EXPECT_FALSE(TrackPopupMenu(GetSubMenu(bar, 0), TPM_LEFTBUTTON, 0, 0, 0, gone, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  // A second menu while one is up is refused.
  BOOL inner = TRUE;
  DWORD innerError = 0;
  // The step runs while the outer TrackPopupMenu is still on the stack, so its captured locals are
  // alive. inner starts as TRUE, so the test fails if the step never ran.
  HostUiScriptSet({HostUiStep::Check([&] {
                     SetLastError(0);
                     // Uses the bar's other sub-menu, a valid one, so the refusal can only come
                     // from the menu that is already up.
                     inner = TrackPopupMenu(GetSubMenu(bar, 1), TPM_LEFTBUTTON, 0, 0, 0, owner, nullptr);
                     innerError = GetLastError();
                   }),
                   HostUiStep::Pick(-1)});
  EXPECT_TRUE(TrackPopupMenu(GetSubMenu(bar, 0), TPM_LEFTBUTTON, 0, 0, 0, owner, nullptr));
  EXPECT_FALSE(inner);
  EXPECT_EQ(innerError, ERROR_POPUP_ALREADY_ACTIVE);
  EXPECT_TRUE(HostUiScriptErrors().empty());
  DestroyMenu(bar);
}

// Cancelling is stored as index -1 but has to be written as the word; "pick -1" is rejected, as
// are a missing number, a word that is not a number, and 256.
TEST_F(MenuTest, ScriptLinesPickOrCancel) {
  std::vector<HostUiStep> steps;
  std::string error;
  ASSERT_TRUE(HostUiScriptParse("pick 2\npick cancel\n", &steps, &error)) << error;
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, HostUiStepKind::Pick);
  EXPECT_EQ(steps[0].index, 2);
  EXPECT_EQ(steps[1].index, -1);
  for (const char* bad : {"pick", "pick -1", "pick x", "pick 256"}) {
    EXPECT_FALSE(HostUiScriptParse(bad, &steps, &error)) << bad;
  }
  // A pick needs a menu being tracked. Played by HostUiRun with none up, it makes the run fail.
  HostUiScriptSet({HostUiStep::Pick(0)});
  EXPECT_FALSE(HostUiRun()) << "no menu is up";
}

}  // namespace
