/*
 * Feeds a moving mask rectangle to one shader object. Linking a prop starts a task that, on each
 * resume, gathers the prop's window position, bone rotation and camera zoom and passes them to
 * _update, which adds the size holder's current values. A size written to the holder therefore
 * reaches the shader only with the next _update.
 */
#include "kelmora/render/shaders/SlotMaskShader.h"

#include "kelmora/render/shaders/ShaderSources.h"
#include "kelmora/foundation/system/System.h"
#include "platform/core/Engine.h"
#include "platform/gfx/Window.h"

namespace kelmora::spine {

MaskShader::MaskShader(platform::gfx::CameraPtr camera) : _camera(std::move(camera)) {
  auto program = std::make_shared<platform::gfx::ShaderProgram>(shaders::source::kSlotMaskVertex,
                                                      shaders::source::kSlotMaskFragment, "slot mask");
  program->declareSampler("image", 1);
  if (platform::gfx::Window::contextAlive()) program->compile();
  _shader = std::make_shared<platform::gfx::Shader>(program);
  // The camera scales start at 1 because the fragment stage divides by them.
  _update(0, 0, 0, 0, 1, 1);
}

void MaskShader::_update(double x, double y, double rot, double screenSize, double camX, double camY) {
  _shader->setUniform("propWidth", _sizeColor.r);
  _shader->setUniform("propHeight", _sizeColor.g);
  _shader->setUniform("propScaleX", _sizeColor.b);
  _shader->setUniform("propScaleY", _sizeColor.a);
  _shader->setUniform("propX", float(x));
  _shader->setUniform("propY", float(y));
  _shader->setUniform("propRot", float(rot));
  _shader->setUniform("screenSize", float(screenSize));
  _shader->setUniform("camScaleX", float(camX));
  _shader->setUniform("camScaleY", float(camY));
}

void MaskShader::linkProp(platform::gfx::PropPtr prop, platform::gfx::LayerPtr layer) {
  _linked = prop != nullptr;
  if (!_linked) return;
  // The task holds weak references only, so following a prop does not keep it, its layer or this
  // object alive.
  std::weak_ptr<MaskShader> self = std::static_pointer_cast<MaskShader>(shared_from_this());
  std::weak_ptr<platform::gfx::Prop> weakProp = prop;
  std::weak_ptr<platform::gfx::Layer> weakLayer = layer;
  Engine::startTask(
      [self, weakProp, weakLayer] {
        double screen = System::instance().getScreenSize().height;
        // Without a camera these stay 1, which leaves the mask size unscaled.
        double camX = 1, camY = 1;
        for (;;) {
          auto me = self.lock();
          auto p = weakProp.lock();
          if (!me || !me->_linked || !p || me->isDestroyed()) return;
          platform::gfx::Vec2 wnd{0, 0};
          platform::gfx::Vec2 world = p->worldLoc();
          if (auto l = weakLayer.lock()) wnd = l->worldToWnd(world.x, world.y);
          double rot = 0;
          // A prop without a bone in that field counts as unrotated.
          if (auto bone = p->fields()["bone"].as<platform::gfx::Transform>()) rot = bone->worldRot();
          if (me->_camera) {
            platform::gfx::Vec2 s = me->_camera->getScl();
            camX = s.x;
            camY = s.y;
          }
          me->_update(wnd.x, wnd.y, rot, screen, camX, camY);
          // Locals survive the yield, so the strong references must be dropped first or the
          // suspended task would own both objects between frames.
          me.reset();
          p.reset();
          Scheduler::yield();
        }
      },
      "kelmora.spine.MaskShader");
}

}  // namespace kelmora::spine
