// The 3-D view: the server's GLB model of what the drawing shows, in its parts' colours, turned
// by dragging, zoomed by wheel or pinch, and fitted to the view. three.js is loaded only when a
// model is first shown, so a browser without WebGL still has the rest of the page.

import { t } from "./i18n.js";

const THREE_URL = "/vendor/three/three.module.js";
const LOADER_URL = "/vendor/three/examples/jsm/loaders/GLTFLoader.js";
const CONTROLS_URL = "/vendor/three/examples/jsm/controls/OrbitControls.js";

// The standard views, as the direction from the part to the camera: the cylinder's axis runs
// along x and its ports face up (+y). The camera's up stays +y, as the turning controls
// expect; the top view looks down from a hair in front, so the front edge is at the bottom.
export const VIEWS = {
  front: [0, 0, 1],
  top: [0, 1, 0.01],
  side: [1, 0, 0],
  isometric: [0.45, 0.35, 1],
};
const MARGIN = 0.9; // of the view the fitted part spans at most, each way

export class ModelView {
  constructor(panel, status) {
    this.panel = panel;
    this.status = status;
    this.three = null;
    this.model = null; // the scene node of the model shown
    this.url = null;
    this.serial = 0;
    this.moved = false; // the user moved the camera since the last fit
    this.direction = VIEWS.isometric; // where the camera looks from, fitted
    panel.modelView = this; // for whoever inspects the page: the view of this element
  }

  async init() {
    const [THREE, { GLTFLoader }, { OrbitControls }] = await Promise.all([
      import(THREE_URL),
      import(LOADER_URL),
      import(CONTROLS_URL),
    ]);
    const canvas = document.createElement("canvas");
    canvas.className = "model-canvas";
    canvas.setAttribute("aria-hidden", "true");
    // The drawing buffer is kept so the picture can be read back (a screenshot, a test).
    const renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    renderer.setPixelRatio(Math.min(2, window.devicePixelRatio || 1));
    const scene = new THREE.Scene();
    scene.background = new THREE.Color(0xf4f6f8);
    scene.add(new THREE.HemisphereLight(0xffffff, 0x8a9099, 2.2));
    const sun = new THREE.DirectionalLight(0xffffff, 2.0);
    sun.position.set(1, 2, 3);
    scene.add(sun);
    const camera = new THREE.PerspectiveCamera(35, 1, 0.01, 1000);
    const controls = new OrbitControls(camera, canvas);
    controls.addEventListener("change", () => this.render());
    // Turned, zoomed or moved by hand: a new model keeps that camera until the next fit.
    controls.addEventListener("start", () => {
      this.moved = true;
    });
    this.three = { THREE, renderer, scene, camera, controls, loader: new GLTFLoader() };
    this.panel.replaceChildren(canvas);
    new ResizeObserver(() => this.resize()).observe(this.panel);
    this.resize();
  }

  resize() {
    if (!this.three) return;
    const { renderer, camera } = this.three;
    const width = Math.max(1, this.panel.clientWidth);
    const height = Math.max(1, this.panel.clientHeight);
    renderer.setSize(width, height, false);
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
    // A view of another shape frames the part anew, unless the user placed the camera.
    if (this.model && !this.moved) this.fit();
    else this.render();
  }

  render() {
    if (!this.three) return;
    this.three.renderer.render(this.three.scene, this.three.camera);
  }

  // Shows the model at `url`. keepView: the same part from the same side (another stroke
  // position moves its rod), fitted again unless the user has moved the camera since.
  async show(url, label, keepView) {
    if (url === this.url) return;
    const serial = ++this.serial;
    this.url = url;
    this.panel.setAttribute("aria-busy", "true");
    this.status.textContent = t("model.loading");
    try {
      if (!this.three) await this.init();
      const gltf = await this.three.loader.loadAsync(url);
      if (serial !== this.serial) return;
      this.present(gltf, label, keepView);
    } catch (error) {
      if (serial !== this.serial) return;
      this.url = null;
      this.status.textContent = t("model.failed", { message: error?.message ?? error });
    } finally {
      if (serial === this.serial) this.panel.removeAttribute("aria-busy");
    }
  }

  // Puts a loaded model in the scene in place of the one before.
  present(gltf, label, keepView) {
    if (this.model) {
      this.three.scene.remove(this.model);
      this.dispose(this.model);
    }
    this.model = gltf.scene;
    this.three.scene.add(this.model);
    if (!keepView) this.direction = VIEWS.isometric;
    if (!keepView || !this.moved) this.fit();
    this.render();
    this.panel.setAttribute("aria-label", label);
    this.status.textContent = "";
  }

  clear() {
    ++this.serial;
    this.url = null;
    if (this.model && this.three) {
      this.three.scene.remove(this.model);
      this.dispose(this.model);
      this.model = null;
      this.render();
    }
  }

  dispose(node) {
    node.traverse((child) => {
      child.geometry?.dispose();
      for (const material of [child.material ?? []].flat()) material.dispose();
    });
  }

  // Looks at the part from one of the standard views (VIEWS), the whole of it in view.
  look(name) {
    this.direction = VIEWS[name] ?? VIEWS.isometric;
    this.fit();
  }

  // The whole model in view from the direction chosen last, as large as the view allows:
  // the camera goes back along that direction until every corner of the part's box lies
  // inside the view's angle, both across and up.
  fit() {
    if (!this.model || !this.three) return;
    const { THREE, camera, controls } = this.three;
    const box = new THREE.Box3().setFromObject(this.model);
    if (box.isEmpty()) return;
    const centre = box.getCenter(new THREE.Vector3());
    const back = new THREE.Vector3(...this.direction).normalize();
    const right = new THREE.Vector3().crossVectors(camera.up, back).normalize();
    const up = new THREE.Vector3().crossVectors(back, right).normalize();
    const tanUp = Math.tan(THREE.MathUtils.degToRad(camera.fov) / 2) * MARGIN;
    const tanAcross = tanUp * camera.aspect;
    let distance = 0;
    let depth = 0;
    for (const x of [box.min.x, box.max.x]) {
      for (const y of [box.min.y, box.max.y]) {
        for (const z of [box.min.z, box.max.z]) {
          const corner = new THREE.Vector3(x, y, z).sub(centre);
          const toward = corner.dot(back); // nearer the camera when positive
          distance = Math.max(
            distance,
            toward + Math.abs(corner.dot(right)) / tanAcross,
            toward + Math.abs(corner.dot(up)) / tanUp,
          );
          depth = Math.max(depth, Math.abs(toward));
        }
      }
    }
    distance = Math.max(distance, depth * 1.01, 1e-3);
    camera.position.copy(centre).addScaledVector(back, distance);
    camera.near = Math.max(distance - depth, distance / 100) / 2;
    camera.far = (distance + depth) * 2;
    camera.updateProjectionMatrix();
    controls.target.copy(centre);
    controls.update();
    this.moved = false;
    this.render();
  }
}
