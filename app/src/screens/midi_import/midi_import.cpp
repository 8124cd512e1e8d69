// One frame of the MIDI import dialog: the two jobs polled, the form drawn, its requests acted on.
#include "screens/midi_import/midi_import.hpp"

#include "app/app.hpp"
#include "app/error_text.hpp"
#include "screens/midi_import/completion.hpp"
#include "tarlumen/core/text.hpp"

namespace tarlumen::app::screens::midi_import {
namespace {

std::string trimmed(const std::string& value) { return std::string(text::trim(value)); }

}  // namespace

OpenFileDialog platform_dialog(std::shared_ptr<platform::Pickers> pickers) {
  return [pickers = std::move(pickers)](const FileFilter& filter) -> platform::PickResult {
    if (!pickers) return platform::PickResult::not_available();
    return pickers->pick_file(filter.extensions);
  };
}

std::unique_ptr<MidiImportScreen> open_form(App& app) {
  auto form = std::make_unique<MidiImportScreen>();
  form->open_file = platform_dialog(app.pickers);
  return form;
}

bool MidiImportScreen::ui(ui::Ui& ui, App& app) {
  // 1-2. A finished read selects its default track or shows its error, once.
  tracks.poll();
  if (!tracks.is_waiting() && result_pending) {
    result_pending = false;
    if (const auto* failed = tracks.error()) error = app::import_error_text(*failed);
    if (const auto* loaded = tracks.value()) selected_track = default_track(*loaded);
  }

  // 3. A finished import: the completion and close at once, or the error line.
  if (import_task) {
    if (auto reply = import_task->poll()) {
      import_task.reset();
      const auto result = reply->has_value() ? std::move(**reply) : app::library::import::ImportResult(std::unexpected(app::library::import::ImportError::Internal));
      if (result) {
        finish_import(app);
        return true;
      }
      error = app::import_error_text(result.error());
    }
  }

  // 4. The form.
  bool close = false;
  const FormRequests requests = draw(ui, app.settings.lang, app.settings.note_names, close);

  // 5-7. Its requests, in this order.
  if (requests.read) start_read(app);
  if (requests.import) start_import(app);
  // Without a chooser the typed path is the way in; say so rather than do nothing.
  if (requests.no_chooser) app.host().toast(ToastLevel::Info, tr(app.settings.lang, Text::no_file_chooser));
  return requests.cancel || close;
}

void MidiImportScreen::start_read(App& app) {
  const std::string path = trimmed(midi_path);
  if (path.empty()) return;
  if (text::trim(title).empty()) {
    auto [file_artist, file_title] = default_title(path);
    title = std::move(file_title);
    if (text::trim(artist).empty()) artist = std::move(file_artist);
  }
  error.reset();
  selected_track.reset();
  result_pending = true;
  tracks.start(app.pool.spawn(app::library::import::read_tracks_job(path)));
}

void MidiImportScreen::start_import(App& app) {
  if (!selected_track) return;
  app::library::import::MidiImportRequest request{trimmed(midi_path), trimmed(audio_path), trimmed(title),
                                             trimmed(artist), *selected_track, app.paths.songs};
  import_task.emplace(app.pool.spawn(app::library::import::import_midi_job(std::move(request))));
  error.reset();
}

}  // namespace tarlumen::app::screens::midi_import
