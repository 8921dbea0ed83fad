// Layout class from the window size, and the on-screen keyboard rule of small screens.
import type { Disposition } from '../coquille/contexte';

export function calculerDisposition(largeur: number, hauteur: number, pointeurGrossier: boolean): Disposition {
  if (largeur <= 639 || (pointeurGrossier && hauteur <= 500 && largeur <= 920)) return 'telephone';
  return largeur < 1024 ? 'tablette' : 'bureau';
}

const TYPES_SANS_CLAVIER = new Set([
  'checkbox',
  'radio',
  'range',
  'file',
  'button',
  'submit',
  'reset',
  'color',
  'image',
]);

/** Whether focusing this element brings up a text keyboard. */
export function ouvreClavier(el: Element | null): boolean {
  if (!el) return false;
  const tag = el.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return (el as HTMLElement).isContentEditable === true;
  return !TYPES_SANS_CLAVIER.has(((el as HTMLInputElement).type || 'text').toLowerCase());
}

/** Below 640 px the sticky bars hide while a keyboard is (or seems to be) up. */
export function clavierOuvert(
  largeur: number,
  focusTexte: boolean,
  hauteurVisible: number,
  hauteurFenetre: number,
): boolean {
  if (largeur >= 640) return false;
  return focusTexte || (hauteurFenetre > 0 && hauteurVisible < 0.78 * hauteurFenetre);
}

export function dispositionCourante(): Disposition {
  const grossier = typeof matchMedia === 'function' && matchMedia('(pointer: coarse)').matches;
  return calculerDisposition(window.innerWidth, window.innerHeight, grossier);
}
