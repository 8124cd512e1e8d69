// The calibration pieces until their panels are joined in: each panel shows the first line
// of its own instructions, nothing is measured and nothing is saved.
#include "app/app.hpp"
#include "kit/widgets/labels.hpp"
#include "screens/calibration/pieces.hpp"
#include "theme/texts.hpp"
#include "ui/ui.hpp"

namespace tarlumen::app::screens {
namespace {

class StandInPieces final : public CalibrationPieces {
 public:
  void start_device_listing(App&) override {}
  void device_picker(ui::Ui& ui, App& app) override {
    kit::muted_label(ui, tr(app.settings.lang, Text::input_device));
    kit::muted_label(ui, tr(app.settings.lang, Text::output_device));
  }
  void noise_panel(ui::Ui& ui, App& app) override { kit::muted_label(ui, tr(app.settings.lang, Text::stay_quiet)); }
  void latency_panel(ui::Ui& ui, App& app) override {
    kit::muted_label(ui, tr(app.settings.lang, Text::clap_on_clicks));
  }
  void reset(App&) override {}
  std::optional<LatencyResult> latency_result() const override { return std::nullopt; }
  void clear_range() override {}
  void range_panel(ui::Ui& ui, App& app) override { kit::muted_label(ui, tr(app.settings.lang, Text::sing_note)); }
  std::optional<storage::NoteRange> captured_range() const override { return std::nullopt; }
  std::optional<storage::NoteRange> saved_this_visit() const override { return std::nullopt; }
  void save_range(App&) override {}
};

}  // namespace

std::unique_ptr<CalibrationPieces> make_calibration_pieces() { return std::make_unique<StandInPieces>(); }

}  // namespace tarlumen::app::screens
