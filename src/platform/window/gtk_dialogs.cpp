/*
 * Lets a task on another thread ask the user for a file or folder and wait for the choice as if it
 * were a plain call. The public methods fill in a Request, and ask posts the dialog to the main
 * thread and blocks on a future. The dialog owns the Pending that holds the promise, so the
 * response handler, or failing that the dialog's destruction, gives the answer. Cancelling gives
 * nullopt.
 */
#include "platform/window/gtk_dialogs.h"

#include <future>
#include <memory>
#include <utility>

#include "base/ascii.h"
#include "platform/main_thread.h"

namespace kavri::platform {
namespace {

using Answer = std::optional<std::string>;

// What the kinds of dialog differ in. An empty extension means no filter, and suggested_name is
// used only when saving.
struct Request {
  GtkFileChooserAction action = GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title;
  std::string filter_name;
  std::string extension;
  std::string suggested_name;
};

// Owned by the dialog object: whatever ends the dialog, the waiting task gets one answer.
struct Pending {
  explicit Pending(std::shared_ptr<std::promise<Answer>> promise) : answer(std::move(promise)) {}
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;
  // Covers a dialog that goes away without a response; after a response this call does nothing.
  ~Pending() { give(std::nullopt); }
  void give(Answer value) {
    // A promise takes one value and throws on a second, which in the destructor would end the
    // process.
    if (answered) return;
    answered = true;
    answer->set_value(std::move(value));
  }
  std::shared_ptr<std::promise<Answer>> answer;
  bool answered = false;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Stays empty when the user cancels, and also when the accepted choice has no local file name.
  Answer chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      chosen = std::string(name);
      g_free(name);
    }
  }
  // Has to come before the unref below, which may delete pending.
  pending->give(std::move(chosen));
  // Drops the reference the dialog was created with; that frees Pending as well.
  g_object_unref(dialog);
}

void show_dialog(GtkWindow* parent, const Request& request,
                 std::shared_ptr<std::promise<Answer>> promise) {
  const char* accept = request.action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Сохранить"
                       : request.action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Выбрать"
                                                                                 : "_Открыть";
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(request.title.c_str(), parent, request.action, accept, "_Отмена");
  auto* pending = new Pending(std::move(promise));
  // From here on the dialog owns pending and deletes it when it is finalized, so the pointer given
  // to the signal handler is valid for as long as the dialog can emit.
  g_object_set_data_full(G_OBJECT(dialog), "kavri-pending", pending,
                         [](gpointer data) { delete static_cast<Pending*>(data); });
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (!request.extension.empty()) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, request.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, extension_pattern(request.extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
  if (request.action == GTK_FILE_CHOOSER_ACTION_SAVE) {
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), parent != nullptr);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
  // Returns at once without waiting for the user; the reference from the dialog's creation is kept
  // until on_response drops it.
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

// Blocks the calling thread until the dialog is answered. PARENT is only passed along here and is
// first used on the main thread.
Answer ask(GtkWindow* parent, Request request) {
  // Called on the main thread, the wait below would never end.
  if (g_main_context_is_owner(g_main_context_default())) {
    g_warning("a file dialog was asked for on the main thread; it answers as cancelled");
    return std::nullopt;
  }
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> answer = promise->get_future();
  post_to_main([parent, request = std::move(request), promise]() mutable {
    show_dialog(parent, request, std::move(promise));
  });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::nullopt;  // the job was dropped unrun: the loop is gone, no dialog was shown
  }
}

}  // namespace

// Only ASCII letters become a pair in brackets, since the filter's pattern distinguishes letter
// case: "mp3" gives "*.[mM][pP]3". Other characters are copied as they are, so a "*" or "?" in the
// extension would act as a wildcard.
std::string extension_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    if (is_ascii_alpha(c)) {
      pattern += '[';
      pattern += to_ascii_lower(c);
      pattern += to_ascii_upper(c);
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::optional<std::string> GtkDialogs::open_file(const std::string& title,
                                                 const std::string& filter_name,
                                                 const std::string& extension) {
  return ask(parent_, {GTK_FILE_CHOOSER_ACTION_OPEN, title, filter_name, extension, {}});
}

std::optional<std::string> GtkDialogs::save_file(const std::string& title,
                                                 const std::string& filter_name,
                                                 const std::string& extension,
                                                 const std::string& suggested_name) {
  return ask(parent_,
             {GTK_FILE_CHOOSER_ACTION_SAVE, title, filter_name, extension, suggested_name});
}

std::optional<std::string> GtkDialogs::choose_folder(const std::string& title) {
  // The empty extension keeps show_dialog from adding a file filter, which has no use when
  // choosing a folder.
  return ask(parent_, {GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, title, {}, {}, {}});
}

}  // namespace kavri::platform
