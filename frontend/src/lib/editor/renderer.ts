// Draws the photo with an edit on the GPU: the global adjustment (and its sharpening), then each
// masked adjustment blended by the subject mask, then the background removal as alpha.
import { ADJUST_KEYS, isNeutral, type Adjust } from './edit-stack';
import { ADJUST, COMPOSITE, SHARPEN, VERTEX } from './shaders';
import type { Mask } from './color-kernel';

export interface MaskedEntry {
  invert: boolean;
  adjust: Adjust;
}

interface Target {
  texture: WebGLTexture;
  framebuffer: WebGLFramebuffer;
}

/** The texture size for a source: its own, or scaled down into the GPU's largest. */
export function fitTexture(width: number, height: number, max: number): { width: number; height: number } {
  const long = Math.max(width, height);
  if (long <= max) return { width, height };
  const scale = max / long;
  return { width: Math.max(1, Math.floor(width * scale)), height: Math.max(1, Math.floor(height * scale)) };
}

export function webglAvailable(): boolean {
  try {
    const canvas = document.createElement('canvas');
    return (canvas.getContext('webgl') ?? canvas.getContext('experimental-webgl')) !== null;
  } catch {
    return false;
  }
}

export class EditorRenderer {
  readonly #gl: WebGLRenderingContext;
  readonly #canvas: HTMLCanvasElement;
  readonly #adjust: WebGLProgram;
  readonly #sharpen: WebGLProgram;
  readonly #composite: WebGLProgram;
  readonly #quad: WebGLBuffer;
  readonly maxTextureSize: number;
  #source: WebGLTexture | null = null;
  #mask: WebGLTexture | null = null;
  #targets: Target[] = [];
  displayWidth = 0;
  displayHeight = 0;

  constructor(canvas: HTMLCanvasElement) {
    this.#canvas = canvas;
    const options = { premultipliedAlpha: false, preserveDrawingBuffer: true };
    const gl = (canvas.getContext('webgl', options) ?? canvas.getContext('experimental-webgl', options)) as WebGLRenderingContext | null;
    if (!gl) throw new Error('WebGL is not available');
    this.#gl = gl;
    this.#adjust = this.#program(ADJUST);
    this.#sharpen = this.#program(SHARPEN);
    this.#composite = this.#program(COMPOSITE);
    const quad = gl.createBuffer();
    if (!quad) throw new Error('failed to create quad buffer');
    this.#quad = quad;
    gl.bindBuffer(gl.ARRAY_BUFFER, quad);
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, -1, 1, 1, -1, 1, 1]), gl.STATIC_DRAW);
    this.maxTextureSize = gl.getParameter(gl.MAX_TEXTURE_SIZE) as number;
  }

  #shader(type: number, text: string): WebGLShader {
    const gl = this.#gl;
    const shader = gl.createShader(type);
    if (!shader) throw new Error('failed to create shader');
    gl.shaderSource(shader, text);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(`shader compile failed: ${gl.getShaderInfoLog(shader)}`);
    return shader;
  }

  #program(fragment: string): WebGLProgram {
    const gl = this.#gl;
    const program = gl.createProgram();
    if (!program) throw new Error('failed to create program');
    gl.attachShader(program, this.#shader(gl.VERTEX_SHADER, VERTEX));
    gl.attachShader(program, this.#shader(gl.FRAGMENT_SHADER, fragment));
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(`program link failed: ${gl.getProgramInfoLog(program)}`);
    return program;
  }

  #texture(filter: number, what: string): WebGLTexture {
    const gl = this.#gl;
    const texture = gl.createTexture();
    if (!texture) throw new Error(`failed to create ${what} texture`);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    return texture;
  }

  setSource(bitmap: TexImageSource, width: number, height: number): void {
    const gl = this.#gl;
    const size = fitTexture(width, height, this.maxTextureSize);
    this.displayWidth = size.width;
    this.displayHeight = size.height;
    this.#canvas.width = size.width;
    this.#canvas.height = size.height;
    if (this.#source) gl.deleteTexture(this.#source);
    this.#source = this.#texture(gl.NEAREST, 'source');
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 4);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
    this.#deleteTargets();
    for (let i = 0; i < 4; i++) {
      const texture = this.#texture(gl.NEAREST, 'framebuffer');
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, size.width, size.height, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      const framebuffer = gl.createFramebuffer();
      if (!framebuffer) throw new Error('failed to create framebuffer texture');
      gl.bindFramebuffer(gl.FRAMEBUFFER, framebuffer);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
      this.#targets.push({ texture, framebuffer });
    }
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
  }

  setMask(mask: Mask | null): void {
    const gl = this.#gl;
    if (this.#mask) gl.deleteTexture(this.#mask);
    this.#mask = null;
    if (!mask) return;
    this.#mask = this.#texture(gl.LINEAR, 'mask');
    gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.LUMINANCE, mask.width, mask.height, 0, gl.LUMINANCE, gl.UNSIGNED_BYTE, mask.weights);
  }

  hasMask(): boolean {
    return this.#mask !== null;
  }

  #draw(program: WebGLProgram, into: Target | null, flip: boolean, textures: [string, WebGLTexture | null][], uniforms: Record<string, number | [number, number]>): void {
    const gl = this.#gl;
    gl.useProgram(program);
    gl.bindFramebuffer(gl.FRAMEBUFFER, into ? into.framebuffer : null);
    gl.viewport(0, 0, this.displayWidth, this.displayHeight);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.#quad);
    const position = gl.getAttribLocation(program, 'a_pos');
    gl.enableVertexAttribArray(position);
    gl.vertexAttribPointer(position, 2, gl.FLOAT, false, 0, 0);
    gl.uniform1f(gl.getUniformLocation(program, 'u_flip'), flip ? 1 : 0);
    textures.forEach(([name, texture], unit) => {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.uniform1i(gl.getUniformLocation(program, name), unit);
    });
    for (const [name, value] of Object.entries(uniforms)) {
      const location = gl.getUniformLocation(program, name);
      if (Array.isArray(value)) gl.uniform2f(location, value[0], value[1]);
      else gl.uniform1f(location, value);
    }
    gl.drawArrays(gl.TRIANGLES, 0, 6);
  }

  #colour(from: WebGLTexture, into: Target | null, flip: boolean, adjust: Adjust): void {
    const uniforms: Record<string, number> = {};
    for (const key of ADJUST_KEYS) if (key !== 'sharpness') uniforms[`u_${key}`] = adjust[key];
    this.#draw(this.#adjust, into, flip, [['u_src', from]], uniforms);
  }

  #sharpenPass(from: Target, into: Target | null, amount: number): void {
    this.#draw(this.#sharpen, into, false, [['u_src', from.texture]], {
      u_texel: [1 / this.displayWidth, 1 / this.displayHeight],
      u_amount: amount
    });
  }

  /** Colour, then sharpening when set, ending in `into`; `spare` holds the colour pass meanwhile. */
  #colourAndSharpen(from: WebGLTexture, into: Target, spare: Target, flip: boolean, adjust: Adjust): void {
    if (Math.abs(adjust.sharpness) > 1e-6) {
      this.#colour(from, spare, flip, adjust);
      this.#sharpenPass(spare, into, adjust.sharpness);
    } else {
      this.#colour(from, into, flip, adjust);
    }
  }

  render(adjust: Adjust, masked: MaskedEntry[], backgroundRemoval: boolean): void {
    if (!this.#source) return;
    const entries = masked.filter((entry) => !isNeutral(entry.adjust));
    const [t0, t1] = this.#targets;
    if (!this.#mask || (entries.length === 0 && !backgroundRemoval)) {
      if (Math.abs(adjust.sharpness) > 1e-6) {
        this.#colour(this.#source, t0, true, adjust);
        this.#sharpenPass(t0, null, adjust.sharpness);
      } else {
        this.#colour(this.#source, null, true, adjust);
      }
      return;
    }
    this.#colourAndSharpen(this.#source, t0, t1, true, adjust);
    let base = 0;
    for (const entry of entries) {
      const [target, spare, output] = [0, 1, 2, 3].filter((i) => i !== base);
      this.#colourAndSharpen(this.#targets[base].texture, this.#targets[target], this.#targets[spare], false, entry.adjust);
      this.#draw(this.#composite, this.#targets[output], false, [
        ['u_base', this.#targets[base].texture],
        ['u_adjusted', this.#targets[target].texture],
        ['u_mask', this.#mask]
      ], { u_blend: 1, u_invert: entry.invert ? 1 : 0, u_removal: 0 });
      base = output;
    }
    const shown = this.#targets[base].texture;
    this.#draw(this.#composite, null, false, [
      ['u_base', shown],
      ['u_adjusted', shown],
      ['u_mask', this.#mask]
    ], { u_blend: 0, u_invert: 0, u_removal: backgroundRemoval ? 1 : 0 });
  }

  #deleteTargets(): void {
    for (const target of this.#targets) {
      this.#gl.deleteTexture(target.texture);
      this.#gl.deleteFramebuffer(target.framebuffer);
    }
    this.#targets = [];
  }

  dispose(): void {
    const gl = this.#gl;
    this.#deleteTargets();
    if (this.#source) gl.deleteTexture(this.#source);
    if (this.#mask) gl.deleteTexture(this.#mask);
    gl.deleteBuffer(this.#quad);
    for (const program of [this.#adjust, this.#sharpen, this.#composite]) gl.deleteProgram(program);
  }
}
