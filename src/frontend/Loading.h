#pragma once
// Loading: the loading scene's component. It loads "GamePlay" in the
// background (the gameplay scene becomes active by itself once loaded),
// shows the large banner meanwhile, asks for one interstitial once the load
// is past half way and hides the large banner when the load completes.
// Optional widgets show the progress.
#include "platform/engine.h"
#include "platform/ui.h"

namespace cm {

class AsyncOperation;

class Loading : public Component {
  CM_COMPONENT(Loading, Component)
 public:
  static constexpr float kInterstitialProgress = 0.5f;  // asked for once progress is above this

  // --- scene data (optional) ------------------------------------------------
  Ref<Text> progressText;  // shows the progress as a whole percentage ("45%")
  Ref<Image> progressBar;  // its fill amount follows the progress

  // --- run time ---------------------------------------------------------------
  AsyncOperation* async = nullptr;  // the background load; owned by the scene manager
  bool isAdShown = false;           // the interstitial has been asked for

  static void Reflect(Reflector<Loading>& r) {
    r.CM_FIELD(progressText, "optional")
        .CM_FIELD(progressBar, "optional")
        .property("isAdShown", [](const Loading& l) { return l.isAdShown; })
        .property(
            "progress", [](const Loading& l) { return l.progress(); }, "0..1");
  }

  void Start() override;
  void Update() override;

  // The background load's completion event.
  void Async_completed(AsyncOperation& obj);

  float progress() const;
  // The one interstitial of a visit is asked for once the load is past
  // kInterstitialProgress (exactly half way is not past it).
  static bool WantsInterstitial(float progress, bool isAdShown) {
    return progress > kInterstitialProgress && !isAdShown;
  }

 private:
  // The work of Async_completed, reachable once the component is gone.
  static void HideBannerOnCompletion(AsyncOperation& obj);
  void ShowProgress();
};

}  // namespace cm
