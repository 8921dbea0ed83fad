// Cell alignment mode of the module list: a toolbar that tunes how each heading and
// cell of the table is aligned and spaced, on screen and in every document.
import { useCallback, useState, type CSSProperties } from 'react';
import type { Module } from '../donnees/types';
import {
  LIGNE_ENTETE,
  MARGES_ECRAN,
  alignementCellule,
  definirDensite,
  fusionnerCellule,
  fusionnerColonne,
  lirePreferencesAlignement,
  reinitialiserAlignement,
  type AlignH,
  type AlignV,
  type Densite,
  type PreferencesAlignement,
  type Surcharge,
} from './alignement';
import './documents.css';

export type Portee = 'cellule' | 'colonne';

export interface CibleAlignement {
  /** Record id, or the heading row. */
  idLigne: string;
  cle: string;
  /** Row number shown to the user (from 1); absent for a heading. */
  numero?: number;
}

const H: [AlignH, string][] = [
  ['left', 'Gauche'],
  ['center', 'Centré'],
  ['right', 'Droite'],
];
const V: [AlignV, string][] = [
  ['top', 'Haut'],
  ['middle', 'Milieu'],
  ['bottom', 'Bas'],
];
const M: [Densite, string][] = [
  ['compact', 'Compact'],
  ['normal', 'Normal'],
  ['confort', 'Confort'],
];

const typeDe = (module: Module, cle: string) => module.champs.find((c) => c.cle === cle)?.type;
const libelleDe = (module: Module, cle: string) => module.champs.find((c) => c.cle === cle)?.libelle || cle;

export function texteCible(module: Module, cible: CibleAlignement | null): string {
  if (!cible) return 'Cliquez sur une cellule du tableau';
  if (cible.idLigne === LIGNE_ENTETE) return `En-tête · ${libelleDe(module, cible.cle)}`;
  return `Ligne ${cible.numero ?? '?'} · ${libelleDe(module, cible.cle)}`;
}

/** State of the mode for one module's list. */
export function useModeAlignement(module: Module) {
  const [actif, setActif] = useState(false);
  const [prefs, setPrefs] = useState<PreferencesAlignement>(() => lirePreferencesAlignement(module.id));
  const [cible, setCible] = useState<CibleAlignement | null>(null);
  const [portee, setPortee] = useState<Portee>('cellule');
  const [moduleId, setModuleId] = useState(module.id);
  if (moduleId !== module.id) {
    setModuleId(module.id);
    setPrefs(lirePreferencesAlignement(module.id));
    setCible(null);
  }

  /** A click in the table (or a double click in any mode) targets the heading or cell. */
  const cibler = useCallback((c: CibleAlignement) => {
    setCible(c);
    setPortee(c.idLigne === LIGNE_ENTETE ? 'colonne' : 'cellule');
  }, []);

  const appliquer = (s: Surcharge) => {
    if (!cible) return;
    setPrefs(
      portee === 'colonne'
        ? fusionnerColonne(module.id, cible.cle, s)
        : fusionnerCellule(module.id, cible.idLigne, cible.cle, s),
    );
  };

  const choisirMarges = (d: Densite) => {
    if (cible) appliquer({ pad: d });
    else setPrefs(definirDensite(module.id, d));
  };

  const styleCellule = (idLigne: string, cle: string): CSSProperties => {
    const a = alignementCellule(prefs, idLigne, cle, typeDe(module, cle));
    const m = MARGES_ECRAN[a.pad];
    return { textAlign: a.h, verticalAlign: a.v, padding: `${m.v}px ${m.h}px` };
  };

  const estCible = (idLigne: string, cle: string) => actif && cible?.idLigne === idLigne && cible.cle === cle;

  return {
    actif,
    basculer: () => setActif((a) => !a),
    prefs,
    cible,
    cibler,
    portee,
    setPortee,
    styleCellule,
    estCible,
    appliquer,
    choisirMarges,
    reinitialiser: () => {
      setPrefs(reinitialiserAlignement(module.id));
    },
  };
}

export type ModeAlignement = ReturnType<typeof useModeAlignement>;

/** The "Alignement" tool's button. */
export function BoutonAlignement({ mode }: { mode: ModeAlignement }) {
  return (
    <button
      type="button"
      className="v-bouton v-bouton--secondaire"
      aria-pressed={mode.actif}
      onClick={mode.basculer}
      title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
    >
      Alignement
    </button>
  );
}

export function BarreAlignement({ module, mode }: { module: Module; mode: ModeAlignement }) {
  if (!mode.actif) return null;
  const { cible, prefs, portee } = mode;
  const effectif = cible
    ? alignementCellule(prefs, cible.idLigne, cible.cle, typeDe(module, cible.cle))
    : { h: 'left' as AlignH, v: 'middle' as AlignV, pad: prefs.densiteGlobale };
  const affiche = effectif;
  return (
    <div className="v-alignement" role="toolbar" aria-label="Alignement et espacement des cellules du tableau">
      <span className="v-alignement__cible" aria-live="polite">
        {texteCible(module, cible)}
      </span>
      <span className="v-alignement__groupe" role="group" aria-label="Portée">
        Portée :
        {(['cellule', 'colonne'] as const).map((p) => (
          <button key={p} type="button" aria-pressed={portee === p} onClick={() => mode.setPortee(p)}>
            {p === 'cellule' ? 'Cellule' : 'Colonne'}
          </button>
        ))}
      </span>
      <span className="v-alignement__groupe" role="group" aria-label="Horizontal">
        Horizontal :
        {H.map(([v, l]) => (
          <button
            key={v}
            type="button"
            disabled={!cible}
            aria-pressed={affiche.h === v}
            onClick={() => mode.appliquer({ h: v })}
          >
            {l}
          </button>
        ))}
      </span>
      <span className="v-alignement__groupe" role="group" aria-label="Vertical">
        Vertical :
        {V.map(([v, l]) => (
          <button
            key={v}
            type="button"
            disabled={!cible}
            aria-pressed={affiche.v === v}
            onClick={() => mode.appliquer({ v })}
          >
            {l}
          </button>
        ))}
      </span>
      <span className="v-alignement__groupe" role="group" aria-label="Marges">
        Marges :
        {M.map(([v, l]) => (
          <button key={v} type="button" aria-pressed={affiche.pad === v} onClick={() => mode.choisirMarges(v)}>
            {l}
          </button>
        ))}
      </span>
      <span className="v-alignement__groupe">
        <button type="button" onClick={mode.reinitialiser}>
          Réinitialiser
        </button>
      </span>
    </div>
  );
}
