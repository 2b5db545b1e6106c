// The 3-D view: the server's GLB model of what the drawing shows, in its parts' colours, turned
// by dragging, zoomed by wheel or pinch, and fitted to the view. three.js is loaded only when a
// model is first shown, so a browser without WebGL still has the rest of the page.

const THREE_URL = "/vendor/three/three.module.js";
const LOADER_URL = "/vendor/three/examples/jsm/loaders/GLTFLoader.js";
const CONTROLS_URL = "/vendor/three/examples/jsm/controls/OrbitControls.js";

export class ModelView {
  constructor(panel, status) {
    this.panel = panel;
    this.status = status;
    this.three = null;
    this.model = null; // the scene node of the model shown
    this.url = null;
    this.serial = 0;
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
    this.render();
  }

  render() {
    if (!this.three) return;
    this.three.renderer.render(this.three.scene, this.three.camera);
  }

  // Shows the model at `url`; keepView keeps the camera (another stroke position of the same
  // part number moves its rod, not the viewer).
  async show(url, label, keepView) {
    if (url === this.url) return;
    const serial = ++this.serial;
    this.url = url;
    this.panel.setAttribute("aria-busy", "true");
    this.status.textContent = "Loading the 3-D model ...";
    try {
      if (!this.three) await this.init();
      const gltf = await this.three.loader.loadAsync(url);
      if (serial !== this.serial) return;
      this.present(gltf, label, keepView);
    } catch (error) {
      if (serial !== this.serial) return;
      this.url = null;
      this.status.textContent = `The 3-D model cannot be shown: ${error?.message ?? error}`;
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
    if (!keepView) this.fit();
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

  // The whole model in view, from the front, a little above and to the side.
  fit() {
    if (!this.model || !this.three) return;
    const { THREE, camera, controls } = this.three;
    const box = new THREE.Box3().setFromObject(this.model);
    if (box.isEmpty()) return;
    const centre = box.getCenter(new THREE.Vector3());
    const radius = box.getSize(new THREE.Vector3()).length() / 2 || 1;
    const fov = THREE.MathUtils.degToRad(camera.fov);
    const distance = radius / Math.sin(Math.min(fov, fov * camera.aspect) / 2);
    const direction = new THREE.Vector3(0.45, 0.35, 1).normalize();
    camera.position.copy(centre).addScaledVector(direction, distance);
    camera.near = distance / 100;
    camera.far = distance * 100;
    camera.updateProjectionMatrix();
    controls.target.copy(centre);
    controls.update();
    this.render();
  }
}
