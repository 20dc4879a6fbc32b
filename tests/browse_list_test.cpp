// The pieces of the file browsers that need no screen: sort order, listing,
// navigation, entry texts, preselection, the options typed after a name and
// which file a removal names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effects/effectHost.h"
#include "effects/updateSliders.h"
#include "tests/uiRecordHold.h"
#include "ui/browseList.h"
#include "ui/dataBrowser.h"
#include "ui/effectBrowser.h"
#include "ui/uiState.h"

namespace {

namespace fs = std::filesystem;

using list = std::vector<std::string>;

// The expected order puts "/.." first, then the other "/"-prefixed directory entries, then files,
// and ignores case within each group: "/abc" precedes "/sub" precedes "/Zed", and "A.txt" precedes
// "b.wav"; digits and "_" sort ahead of letters.
TEST(BrowseList, SortOrderPutsParentThenDirectoriesFirst) {
  list entries = {"b.wav", "A.txt", "/sub", "zeta", "/..", "/Zed", "1abc", "_x", "/abc"};
  sortBrowseList(entries);
  EXPECT_EQ(entries, list({"/..", "/abc", "/sub", "/Zed", "1abc", "_x", "A.txt", "b.wav", "zeta"}));
  // Names differing only in case compare equal, so ties between such names are left to the sort
  // rather than broken by case.
  EXPECT_EQ(compareNames("Gain", "gain"), 0);
  // A directory entry compares below any file name, even one starting with a digit.
  EXPECT_LT(compareNames("/zzz", "0"), 0);
}

TEST(BrowseList, ListingSkipsHiddenNamesAndFiltersFiles) {
  // The process id in the name keeps concurrent runs on one machine from sharing a directory.
  const fs::path dir = fs::temp_directory_path() / ("qvlist" + std::to_string(getpid()));
  fs::create_directories(dir / "drums");
  fs::create_directories(dir / ".git");
  // The expected listings below contain neither ".git" nor ".hidden.wav" nor ".raw", so a leading
  // dot hides a directory, a file with an extension and a file that is nothing but an extension.
  for (const char* name : {"kick.wav", "notes.TXT", "readme", ".hidden.wav", "x.mp3", "a.ogg", ".raw"})
    std::ofstream(dir / name) << "x";
  // The link to a directory is expected as "/linked", listed like a real directory.
  fs::create_directory_symlink(dir / "drums", dir / "linked");
  list all, data;
  // A null filter keeps every visible file; listBrowseDirectory's own order is not checked, which
  // is why each listing is sorted before comparison.
  listBrowseDirectory(dir, nullptr, all);
  sortBrowseList(all);
  EXPECT_EQ(all, list({"/drums", "/linked", "a.ogg", "kick.wav", "notes.TXT", "readme", "x.mp3"}));
  // Of the files, this filter rejects only "x.mp3"; "a.ogg" has exactly five characters and
  // passes, and both directory entries still appear in the result.
  listBrowseDirectory(dir, [](const std::string& n) { return n.size() >= 5 && n.substr(n.size() - 4) != ".mp3"; },
                      data);
  sortBrowseList(data);
  EXPECT_EQ(data, list({"/drums", "/linked", "a.ogg", "kick.wav", "notes.TXT", "readme"}));
  list none;
  // A directory that does not exist yields an empty list instead of an error.
  listBrowseDirectory(dir / "missing", nullptr, none);
  EXPECT_TRUE(none.empty());
  fs::remove_all(dir);
}

// Paths are relative to a base and end in "/"; ".." at the base stays at "", "." and empty parts
// are dropped, and a leading "/" is taken relative to the current path. Trace "a/b/" +
// "../../../x/": two ".." reach "", the third stays there, then "x/" gives "x/".
TEST(BrowseList, NavigationNeverClimbsAboveTheBase) {
  struct step { const char* path; const char* typed; const char* want; };
  const step cases[] = {
      {"", "sub/", "sub/"},         {"sub/", "deeper/", "sub/deeper/"}, {"sub/deeper/", "../", "sub/"},
      {"sub/", "../", ""},          {"", "../", ""},                    {"", "a/../../../", ""},
      {"a/", "./b//c/", "a/b/c/"},  {"a/", "/etc/", "a/etc/"},          {"a/b/", "../../../x/", "x/"},
  };
  for (const step& c : cases) EXPECT_EQ(navigateBrowsePath(c.path, c.typed), c.want) << c.path << " + " << c.typed;
}

// Directory entries are shown in brackets with "/" and typed with "/"; in data mode ".wav" and
// ".Ogg" are dropped while ".tx" is kept.
TEST(BrowseList, EntryTextsOnScreenAndInThePrompt) {
  struct entryCase { const char* entry; bool data; const char* label; const char* input; };
  const entryCase cases[] = {
      {"/..", false, "[<parent>/]", "../"},   {"/reverbs", false, "[reverbs/]", "reverbs/"},
      {"chorus", false, "chorus", "chorus"},  {"kick.wav", false, "kick.wav", "kick.wav"},
      {"kick.wav", true, "kick", "kick"},     {"my take.Ogg", true, "my take", "my take"},
      {"a.wav", true, "a", "a"},              {"notes", true, "notes", "notes"},
      {"x.tx", true, "x.tx", "x.tx"},         {"/drums", true, "[drums/]", "drums/"},
  };
  for (const entryCase& c : cases) {
    EXPECT_EQ(browseEntryLabel(c.entry, c.data), c.label) << c.entry;
    EXPECT_EQ(browseEntryInput(c.entry, c.data), c.input) << c.entry;
  }
  const std::string longName(60, 'n');
  // A 60-character name is shortened to 38 characters on screen.
  EXPECT_EQ(browseEntryLabel(longName, false).size(), 38u);
  // The prompt text is capped at 119 characters.
  EXPECT_EQ(browseEntryInput(std::string(200, 'n'), false).size(), 119u);
}

// Matching ignores case and accepts the name exactly or plus one extension, so "kick" picks
// "kick.wav" (1), not "Kick.old.wav" (3). A directory matches only with its "/" prefix, and "x"
// matches nothing, giving -1.
TEST(BrowseList, PreselectionPrefersTheNamePlusOneExtension) {
  const list entries = {"/drums", "kick.wav", "kick2.wav", "Kick.old.wav", "snare.wav"};
  struct pick { const char* name; int want; };
  const pick cases[] = {
      {"kick", 1},       {"KICK2", 2},  {"kick2.wav", 2}, {"kick.old", 3},
      {"kic", 1},        // no exact match: the first of the longest
      {"sn", 4},         {"x", -1},     {"drums", -1},    {"/drums", 0},
  };
  for (const pick& c : cases) EXPECT_EQ(matchSelection(entries, c.name), c.want) << c.name;
}

// Options follow ":"; "b" or "B" sets bypass, a number n from 1 up gives position n-1, 0 and
// non-numbers are ignored, and the last number wins ("2:9" gives 8). A leading "+" sets create
// only when a name follows it; a number beyond int range gives 2147483646, one below INT_MAX.
TEST(BrowseList, OptionsAfterTheName) {
  struct optionCase { const char* text; const char* name; bool bypass; int position; bool create; };
  const optionCase cases[] = {
      {"chorus", "chorus", false, -1, false},   {"chorus:b", "chorus", true, -1, false},
      {"chorus:B:3", "chorus", true, 2, false}, {"chorus:3:b", "chorus", true, 2, false},
      {"chorus  :2", "chorus", false, 1, false}, {"chorus:0", "chorus", false, -1, false},
      {"chorus:x", "chorus", false, -1, false}, {"chorus:2:9", "chorus", false, 8, false},
      {"+fresh", "fresh", false, -1, true},     {"+fresh:b", "fresh", true, -1, true},
      {"+", "+", false, -1, false},             {"+:b", "+", true, -1, false},
      {"", "", false, -1, false},               {"sub/fx:99999999999", "sub/fx", false, 2147483646, false},
  };
  for (const optionCase& c : cases) {
    const addRequest r = parseAddRequest(c.text);
    EXPECT_EQ(r.name, c.name) << c.text;
    EXPECT_EQ(r.bypass, c.bypass) << c.text;
    EXPECT_EQ(r.position, c.position) << c.text;
    EXPECT_EQ(r.create, c.create) << c.text;
  }
}

// The path is the root, "/effects/", the browse path and the name; an absolute name or any ".."
// part gives "", even "a/../b", whose result would stay inside, while "a..b" is an ordinary name.
TEST(BrowseList, RemovalStaysInsideTheEffectsDirectory) {
  effectHost host;
  uiRecordHold ui{&host};
  setRootDir(&host, "/r");
  host.ui->effectBrowsePath = "sub/";
  EXPECT_EQ(effectFileToRemove(&host, "chorus"), "/r/effects/sub/chorus");
  EXPECT_EQ(effectFileToRemove(&host, "deeper/fx"), "/r/effects/sub/deeper/fx");
  EXPECT_EQ(effectFileToRemove(&host, "/etc/passwd"), "");
  EXPECT_EQ(effectFileToRemove(&host, "../../x"), "");
  EXPECT_EQ(effectFileToRemove(&host, "a/../b"), "");
  EXPECT_EQ(effectFileToRemove(&host, "a..b"), "/r/effects/sub/a..b");
}

// The typed text decides the entry, not the cursor: at cursor 3, "kick" still removes entry 2. The
// text is matched like a preselection, and directory entries always give -1.
TEST(BrowseList, TheDataFileRemovedIsTheOneThePromptNames) {
  const list entries = {"/..", "/drums", "kick.wav", "kick2.wav", "snare.wav"};
  struct removal { int cursor; const char* typed; int want; };
  const removal cases[] = {
      {2, "kick", 2},       // the highlighted entry, as offered
      {2, "snare", 4},      // typed over the offered name
      {2, "snare.wav", 4},  // with its extension
      {3, "kick", 2},
      {2, "hat", -1},       // names nothing
      {1, "drums/", -1},    // directories are never removed
      {0, "../", -1},
  };
  for (const removal& c : cases)
    EXPECT_EQ(dataEntryToRemove(entries, c.cursor, c.typed), c.want) << c.cursor << " " << c.typed;
}

}  // namespace
