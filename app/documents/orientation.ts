// Which A4 orientation each kind of document opens in, remembered on this device.
import { ecrireLocalJson, lireLocalJson, retirerLocal } from '../commun/stockage';

export type Orientation = 'portrait' | 'landscape';
export type TypeDocument = 'fiche' | 'liste' | 'vierge' | 'contrat';

export interface MemoireOrientation {
  fiche: Orientation;
  liste: Orientation;
  vierge: Orientation;
  contrat: Orientation;
  derniere: Orientation;
}

export const CLE_ORIENTATION = 'vestra-doc-orientation-v1';

export const ORIENTATIONS_DEFAUT: Readonly<MemoireOrientation> = Object.freeze({
  fiche: 'portrait',
  liste: 'landscape',
  vierge: 'landscape',
  contrat: 'portrait',
  derniere: 'portrait',
});

const estOrientation = (x: unknown): x is Orientation => x === 'portrait' || x === 'landscape';

export function lireMemoireOrientation(): MemoireOrientation {
  const brut = lireLocalJson<Record<string, unknown>>(CLE_ORIENTATION);
  const objet = brut && typeof brut === 'object' && !Array.isArray(brut) ? brut : {};
  const memoire = { ...ORIENTATIONS_DEFAUT };
  for (const cle of Object.keys(memoire) as (keyof MemoireOrientation)[]) {
    if (estOrientation(objet[cle])) memoire[cle] = objet[cle] as Orientation;
  }
  return memoire;
}

export function orientationMemorisee(type: TypeDocument): Orientation {
  return lireMemoireOrientation()[type];
}

/** Raised on the window whenever the remembered orientations change, so every choice shown follows. */
export const EVENEMENT_ORIENTATION = 'vestra-orientation';

function signalerChangement(): void {
  if (typeof window !== 'undefined') window.dispatchEvent(new Event(EVENEMENT_ORIENTATION));
}

export function memoriserOrientation(type: TypeDocument, orientation: Orientation): MemoireOrientation {
  const memoire = { ...lireMemoireOrientation(), [type]: orientation, derniere: orientation };
  ecrireLocalJson(CLE_ORIENTATION, memoire);
  signalerChangement();
  return memoire;
}

export function reinitialiserOrientations(): void {
  retirerLocal(CLE_ORIENTATION);
  signalerChangement();
}

export const orientationRecommandee = (type: TypeDocument): Orientation => ORIENTATIONS_DEFAUT[type];

export const libelleOrientation = (o: Orientation) =>
  o === 'landscape' ? 'Paysage (A4 horizontal)' : 'Portrait (A4 vertical)';
export const nomCourtOrientation = (o: Orientation) => (o === 'landscape' ? 'Paysage' : 'Portrait');
