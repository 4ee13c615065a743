/*
 * Runs the file and folder choosers on a real display, with a worker thread asking the question
 * and the test thread turning the main loop and playing the user. A test passes its question to
 * the fixture, which starts the worker and turns the loop until a visible chooser appears. The
 * test then inspects or drives that chooser and collects the answer. The answer crosses threads
 * behind an atomic flag and a join, so it is read only once the worker has finished with it. The
 * last test asks from inside the loop instead, where nobody could answer.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "base/testing/temp_folder.h"
#include "platform/window/gtk_dialogs.h"
#include "platform/window/tests/display_support.h"

namespace kavri::platform {
namespace {

using testing::spin_until;

// Scans GTK's toplevels and keeps the last visible file chooser, or null when there is none, which
// lets callers poll it. Only the list is freed, because the widgets in it are not owned by the
// caller.
GtkWidget* open_chooser() {
  GtkWidget* found = nullptr;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* widget = static_cast<GtkWidget*>(item->data);
    if (GTK_IS_FILE_CHOOSER_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
  }
  g_list_free(toplevels);
  return found;
}

// The contains mask tells GTK which fields of the info are filled in. Only the display name is, so
// a rule that needs another field, such as a MIME type, cannot match here.
bool filter_takes(GtkFileFilter* filter, const char* name) {
  GtkFileFilterInfo info{};
  info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
  info.display_name = name;
  return gtk_file_filter_filter(filter, &info) != FALSE;
}

// Presses the button tied to the accept response instead of sending the response, so the dialog
// must really have such a button.
void accept(GtkWidget* chooser) {
  gtk_button_clicked(
      GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT)));
}

// The task side runs on a thread of its own, as a command task does; the test is the main loop
// and the user.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_widget_show(GTK_WIDGET(parent_));
  }
  void TearDown() override {
    // A test that never collected its answer leaves the thread joinable, and destroying a joinable
    // std::thread would end the process.
    if (task_.joinable()) task_.join();
    gtk_widget_destroy(GTK_WIDGET(parent_));
    testing::spin_pending();
  }

  template <typename Ask>
  GtkWidget* ask(Ask ask) {
    // The callable is copied into the thread because this function returns while the question is
    // still open. The answer is stored before the flag is raised, so whoever sees the flag also
    // sees the answer.
    task_ = std::thread([this, ask] {
      answer_ = ask();
      answered_ = true;
    });
    GtkWidget* chooser = nullptr;
    // The condition also stores the widget it finds. If the wait runs out, null is returned, so
    // callers assert on it before use.
    EXPECT_TRUE(spin_until([&] { return (chooser = open_chooser()) != nullptr; }));
    return chooser;
  }
  std::optional<std::string> answer() {
    // The loop has to turn while waiting, since the chooser lives on this thread; joining first
    // would block it. Once the flag is up, the worker has nothing left to do and the join is
    // short.
    EXPECT_TRUE(spin_until([&] { return answered_.load(); }));
    task_.join();
    return answer_;
  }

  kavri::testing::TempFolder folder_;
  GtkWindow* parent_ = nullptr;
  std::thread task_;
  std::atomic<bool> answered_{false};
  std::optional<std::string> answer_;
};

// Each letter becomes a bracket with both cases, so one glob takes list.opml and LIST.OPML alike.
TEST(ExtensionPattern, MatchesTheExtensionInAnyCase) {
  EXPECT_EQ(extension_pattern("opml"), "*.[oO][pP][mM][lL]");
}

TEST_F(DialogTest, OpenShowsTheKindAndAnswersTheChosenFile) {
  // The upper-case extension and the Cyrillic name put case matching and non-ASCII paths through
  // the whole round trip.
  const std::string file = folder_.path() + "/Список.OPML";
  std::ofstream(file) << "<opml/>";
  GtkDialogs dialogs(parent_);
  GtkWidget* chooser = ask(
      [&] { return dialogs.open_file("Список подписок OPML", "Список подписок OPML", "opml"); });
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Список подписок OPML");
  EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(chooser)), parent_);
  EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_OPEN);
  GtkFileFilter* filter = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
  ASSERT_NE(filter, nullptr);
  EXPECT_STREQ(gtk_file_filter_get_name(filter), "Список подписок OPML");
  EXPECT_TRUE(filter_takes(filter, "list.opml"));
  EXPECT_TRUE(filter_takes(filter, "Список.OPML"));
  EXPECT_FALSE(filter_takes(filter, "list.xml"));
  // A bare "opml" has no dot, which the pattern requires.
  EXPECT_FALSE(filter_takes(filter, "opml"));

  gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser), file.c_str());
  // The chooser takes up a selection asynchronously, so accepting before it reports this very file
  // could answer something else.
  ASSERT_TRUE(spin_until([&] {
    gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
    const bool ready = selected != nullptr && file == selected;
    g_free(selected);
    return ready;
  }));
  accept(chooser);
  EXPECT_EQ(answer(), file);
}

TEST_F(DialogTest, CancelAnswersNothing) {
  GtkDialogs dialogs(parent_);
  GtkWidget* chooser = ask([&] {
    return dialogs.open_file("Резервная копия KAVRI", "Резервная копия KAVRI", "kavribackup");
  });
  ASSERT_NE(chooser, nullptr);
  // Cancelling must come back as an empty optional, not as an empty path.
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  EXPECT_EQ(answer(), std::nullopt);
}

TEST_F(DialogTest, SaveOffersTheSuggestedName) {
  GtkDialogs dialogs(parent_);
  GtkWidget* chooser = ask([&] {
    return dialogs.save_file("Резервная копия KAVRI", "Резервная копия KAVRI", "kavribackup",
                             "kavri-2026-12-15.kavribackup");
  });
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SAVE);
  gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
  EXPECT_STREQ(name, "kavri-2026-12-15.kavribackup");
  g_free(name);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder_.path().c_str());
  // Changing the folder is asynchronous too. The accepted path is the current folder plus the
  // suggested name, so the folder must have settled first.
  ASSERT_TRUE(spin_until([&] {
    gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    const bool ready = current != nullptr && folder_.path() == current;
    g_free(current);
    return ready;
  }));
  accept(chooser);
  EXPECT_EQ(answer(), folder_.path() + "/kavri-2026-12-15.kavribackup");
}

TEST_F(DialogTest, FolderChooserCarriesTheCallersTitle) {
  GtkDialogs dialogs(parent_);
  // Called through the storage interface, so the override is checked along with the chooser.
  storage::FolderDialog& folder_dialog = dialogs;
  GtkWidget* chooser =
      ask([&] { return folder_dialog.choose_folder("Папка локальной базы KAVRI"); });
  ASSERT_NE(chooser, nullptr);
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(chooser)), "Папка локальной базы KAVRI");
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), folder_.path().c_str());
  ASSERT_TRUE(spin_until([&] {
    gchar* current = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(chooser));
    const bool ready = current != nullptr && folder_.path() == current;
    g_free(current);
    return ready;
  }));
  accept(chooser);
  EXPECT_EQ(answer(), folder_.path());
}

TEST_F(DialogTest, AskedOnTheMainThreadItAnswersInsteadOfHanging) {
  GtkDialogs dialogs(parent_);
  // As a synchronous command would: from inside the main loop's dispatch.
  struct Call {
    GtkDialogs* dialogs;
    // The outer optional says whether the call has returned, the inner one is the dialog's answer.
    // An engaged outer with an empty inner means it returned without a choice.
    std::optional<std::optional<std::string>> result;
  } call{&dialogs, std::nullopt};
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Call*>(data);
        c->result = c->dialogs->choose_folder("Папка автоматических копий KAVRI");
        return G_SOURCE_REMOVE;
      },
      &call);
  // Waiting for a user inside a dispatch would stall the very loop that serves the dialog, so the
  // call must return empty and leave no chooser open.
  ASSERT_TRUE(spin_until([&] { return call.result.has_value(); }));
  EXPECT_EQ(*call.result, std::nullopt);
  EXPECT_EQ(open_chooser(), nullptr);
}

}  // namespace
}  // namespace kavri::platform
