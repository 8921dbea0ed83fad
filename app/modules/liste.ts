// List rules of the module screen: search, sort, indicators, counts, phone columns,
// short headings and status texts. No React here: the screen only calls these.
import { evaluerIndicateurs } from '../donnees/catalogue';
import type { Champ, Fiche, Module, Valeurs } from '../donnees/types';
import {
  DEVISE_DEFAUT,
  dateFrVersTri,
  estChampMontant,
  formaterMontant,
  lireNombreTexte,
  nombreBrut,
  texteSur,
} from '../donnees/format';

export type SensTri = 'asc' | 'desc';

export interface ContexteListe {
  recherche: string;
  filtreStatut: string;
  triColonne: string;
  triSens: SensTri;
  scrollY: number;
}

// Kept in memory for the life of the page: leaving a module and coming back restores it.
const CONTEXTES = new Map<string, ContexteListe>();

export function contexteParDefaut(module: Module): ContexteListe {
  return {
    recherche: '',
    filtreStatut: 'TOUS',
    triColonne: module.triDefaut.colonne,
    triSens: module.triDefaut.sens,
    scrollY: 0,
  };
}

export function lireContexteListe(module: Module): ContexteListe {
  return { ...(CONTEXTES.get(module.id) ?? contexteParDefaut(module)) };
}

export function ecrireContexteListe(moduleId: string, contexte: Partial<ContexteListe>): void {
  const courant = CONTEXTES.get(moduleId);
  CONTEXTES.set(moduleId, {
    ...(courant ?? { recherche: '', filtreStatut: 'TOUS', triColonne: '', triSens: 'desc', scrollY: 0 }),
    ...contexte,
  });
}

/** Forgets every remembered list context (a restart does the same). */
export function oublierContextesListe(): void {
  CONTEXTES.clear();
}

// ------------------------------------------------------------- loading

/** Training mode shows only training records, normal mode only real ones; newest change first. */
export function preparerFiches(fiches: readonly Fiche[], formation: boolean): Fiche[] {
  return fiches
    .filter((f) => (f.est_formation === true) === formation)
    .sort((a, b) => {
      const ma = texteSur(a.modifie_le);
      const mb = texteSur(b.modifie_le);
      return ma < mb ? 1 : ma > mb ? -1 : 0;
    });
}

// ------------------------------------------------------------- search

/** Accents and case ignored. */
export function normaliserRecherche(texte: string): string {
  return String(texte ?? '')
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

// A record's searchable text is built once per stored version of the record.
const TEXTES = new WeakMap<object, string>();

export function texteRecherche(fiche: Valeurs): string {
  let t = TEXTES.get(fiche);
  if (t === undefined) {
    t = normaliserRecherche(
      Object.values(fiche)
        .map((v) => texteValeur(v))
        .join(' '),
    );
    TEXTES.set(fiche, t);
  }
  return t;
}

function texteValeur(v: unknown): string {
  if (v === null || v === undefined) return String(v);
  if (typeof v === 'object') {
    try {
      return JSON.stringify(v);
    } catch {
      return '';
    }
  }
  return String(v);
}

/** Rows matching the search text and the status filter, in the given order. */
export function filtrerFiches<T extends Valeurs>(fiches: readonly T[], recherche: string, filtreStatut = 'TOUS'): T[] {
  const q = normaliserRecherche(recherche).trim();
  return fiches.filter(
    (f) => (filtreStatut === 'TOUS' || f.statut === filtreStatut) && (q === '' || texteRecherche(f).includes(q)),
  );
}

// ------------------------------------------------------------- sort

const COLLATION = new Intl.Collator('fr');

type CleTri = number | string;

function cleTri(champ: Champ | undefined, v: unknown): CleTri {
  if (
    champ &&
    (estChampMontant(champ.cle, champ.type) || champ.type === 'entier' || (champ.type as string) === 'decimal')
  ) {
    if (v === undefined || v === null || v === '') return 0;
    const n = lireNombreTexte(v);
    return Number.isFinite(n) ? n : 0;
  }
  const texte = texteSur(v);
  return champ?.type === 'date' ? dateFrVersTri(texte) : texte;
}

/** Sorted copy; equal keys keep the order they came in. */
export function trierFiches<T extends Valeurs>(
  fiches: readonly T[],
  module: Module,
  colonne: string,
  sens: SensTri,
): T[] {
  if (!colonne) return [...fiches];
  const champ = module.champs.find((c) => c.cle === colonne);
  const cles = fiches.map((f, i) => ({ f, i, k: cleTri(champ, f[colonne]) }));
  const signe = sens === 'desc' ? -1 : 1;
  cles.sort((a, b) => {
    let d: number;
    if (typeof a.k === 'number' && typeof b.k === 'number') d = a.k - b.k;
    else if (champ?.type === 'date') d = String(a.k) < String(b.k) ? -1 : String(a.k) > String(b.k) ? 1 : 0;
    else d = COLLATION.compare(String(a.k), String(b.k));
    return d !== 0 ? d * signe : a.i - b.i;
  });
  return cles.map((x) => x.f);
}

/** Clicking the sort column flips it; another column sorts ascending. */
export function basculerTri(
  colonneActuelle: string,
  sensActuel: SensTri,
  colonne: string,
): { triColonne: string; triSens: SensTri } {
  if (colonne === colonneActuelle) return { triColonne: colonne, triSens: sensActuel === 'asc' ? 'desc' : 'asc' };
  return { triColonne: colonne, triSens: 'asc' };
}

// ------------------------------------------------------------- indicators and header

export const estExemple = (f: Valeurs) => f.est_exemple === true;

export interface CarteIndicateur {
  libelle: string;
  texte: string;
  valeur: number;
}

/** Indicators over the shown rows, samples left out unless only samples are shown. */
export function indicateursAffiches(
  module: Module,
  affichees: readonly Valeurs[],
  devise = DEVISE_DEFAUT,
): CarteIndicateur[] {
  const reelles = affichees.filter((f) => !estExemple(f));
  const base = reelles.length === 0 ? affichees.filter(estExemple) : reelles;
  return evaluerIndicateurs(module, base).map((i) => ({
    libelle: i.libelle,
    valeur: i.valeur,
    texte: i.estMontant ? formaterMontant(i.valeur, devise) : `${nombreBrut(i.valeur)}${i.unite ? ` ${i.unite}` : ''}`,
  }));
}

export function texteCompte(affichees: readonly Valeurs[], peutEcrire: boolean): string {
  const n = affichees.length;
  let t = `${n} ${n > 1 ? 'éléments' : 'élément'}`;
  if (n > 0 && affichees.every(estExemple)) t += ' (exemples)';
  if (!peutEcrire) t += ' · Lecture seule';
  return t;
}

// ------------------------------------------------------------- display name

const NOMS = [
  'numero_evenement',
  'numero_contrat',
  'reference_versement',
  'reference_dossier',
  'immatriculation',
  'nom_complet',
  'designation',
  'libelle',
  'numero_dossier',
  'code_client',
  'code_produit',
  'reference_article',
  'numero',
];
const nonVide = (v: unknown) => texteSur(v).trim() !== '';

// Display name of a record. The id comes last, after any property named numero…,
// reference… or code…, so that a cash movement is named by its reference, not its id.
export function libelleEnregistrement(fiche: Valeurs): string {
  for (const k of NOMS) if (nonVide(fiche[k])) return texteSur(fiche[k]).trim();
  for (const [k, v] of Object.entries(fiche)) {
    if ((k.startsWith('numero') || k.startsWith('reference') || k.startsWith('code')) && nonVide(v))
      return texteSur(v).trim();
  }
  return texteSur(fiche.id);
}

// ------------------------------------------------------------- phone table

export type Alignement = 'left' | 'center' | 'right';

export interface ColonneListe {
  cle: string;
  libelleCourt: string;
  type: string;
  align: Alignement;
  estMontant: boolean;
}

const sansAccents = (t: string) => t.normalize('NFD').replace(/[\u0300-\u036f]/g, '');

/** Short column heading for narrow tables. */
export function libelleCourtColonne(champ: Pick<Champ, 'type' | 'libelle'> | undefined, cle: string): string {
  const libelle = String(champ?.libelle || cle || '')
    .replace(/\([^)]*\)/g, '')
    .trim();
  const l = sansAccents(libelle.toLowerCase());
  const debut = (...mots: string[]) => mots.some((m) => l.startsWith(m));
  if (champ?.type === 'statut' || debut('statut')) return 'Statut';
  if (debut('immatriculation')) return 'Véhicule';
  if (debut('numero', 'n°', 'reference', 'ref.')) return 'Réf.';
  if (debut('categorie')) return 'Cat.';
  if (debut('conducteur')) return 'Conducteur';
  if (debut('date')) return 'Date';
  if (debut('montant reellement verse', 'verse')) return 'Versé';
  if (debut('montant attendu', 'attendu')) return 'Attendu';
  if (debut('reste a verser') || l.includes('arrier')) return 'Arriéré';
  if (debut('solde')) return 'Solde';
  if (debut('cout')) return 'Coût';
  if (debut('montant', 'total')) return 'Montant';
  if (debut('prix', 'valeur')) return 'Prix';
  if (libelle.length <= 12) return libelle;
  const premier = libelle.split(/\s+/)[0];
  return premier.length >= 3 && premier.length <= 12 ? premier : libelle;
}

function alignementType(type: string): Alignement {
  if (type === 'montant' || type === 'entier' || type === 'decimal') return 'right';
  if (type === 'statut' || type === 'date') return 'center';
  return 'left';
}

/** The few columns of the phone table: first column, then a money column, then the status. */
export function colonnesListeTelephone(module: Module, nombre = 3): ColonneListe[] {
  const cles = module.colonnes.length ? module.colonnes : module.champs.slice(0, 3).map((c) => c.cle);
  const champ = (k: string) => module.champs.find((c) => c.cle === k);
  const s = cles.slice(1).find((k) => champ(k)?.type === 'statut');
  const m = cles.slice(1).find((k) => {
    const c = champ(k);
    return c !== undefined && estChampMontant(c.cle, c.type);
  });
  const cible = s !== undefined ? nombre - 1 : nombre;
  const choisies: string[] = [];
  for (const k of cles) {
    if (choisies.length >= cible) break;
    if (k === s || k === m) continue;
    choisies.push(k);
  }
  if (m !== undefined) {
    if (choisies.length < cible) choisies.push(m);
    else if (choisies.length >= 2) choisies[choisies.length - 1] = m;
    else choisies.push(m);
  }
  if (s !== undefined) choisies.push(s);
  return choisies.map((k) => {
    const c = champ(k);
    const type = c?.type ?? 'texte';
    const estMontant = c !== undefined && estChampMontant(c.cle, c.type);
    return {
      cle: k,
      libelleCourt: libelleCourtColonne(c, k),
      type,
      align: estMontant ? 'right' : alignementType(type),
      estMontant,
    };
  });
}

/** Sums of the money columns for the phone footer, or null when there is nothing to total. */
export function totauxTelephone(
  lignes: readonly Valeurs[],
  colonnes: readonly ColonneListe[],
): Record<string, number> | null {
  const montants = colonnes.filter((c) => c.estMontant);
  if (lignes.length === 0 || montants.length === 0) return null;
  const totaux: Record<string, number> = {};
  for (const c of montants) {
    let s = 0;
    for (const f of lignes) {
      const v = f[c.cle];
      if (v === undefined || v === null || v === '') continue;
      const n = lireNombreTexte(v);
      if (Number.isFinite(n)) s += n;
    }
    totaux[c.cle] = Math.round(s * 100) / 100;
  }
  return totaux;
}

// ------------------------------------------------------------- statuses

const REGLES_STATUT: ReadonlyArray<readonly [readonly string[], string]> = [
  [['conforme', 'en regle'], 'Conforme'],
  [['acquisition'], 'Acquisition'],
  [['partiel'], 'Partiel'],
  [['reparation', 'garage', 'immobilis', 'maintenance'], 'Réparation'],
  [['declare', 'signale'], 'Déclaré'],
  [['versee', 'contribution vers'], 'Versée'],
  [['verse', 'encaisse', 'solde'], 'Versé'],
  [['clos', 'cloture', 'archive', 'resolu', 'termine'], 'Clos'],
  [['en service', 'actif', 'active', 'exploitation'], 'Actif'],
  [['attente', 'a valider', 'a prevoir'], 'En attente'],
  [['en cours', 'suivi'], 'En cours'],
  [['retard', 'impaye', 'arriere', 'echu'], 'Retard'],
  [['annule', 'rejete', 'suspendu', 'resilie'], 'Annulé'],
  [['paye', 'regle'], 'Payé'],
  [['valide', 'confirme', 'approuve'], 'Validé'],
];

/** Status text short enough for the phone table. */
export function statutCourt(statut: unknown): string {
  const brut = texteSur(statut).trim();
  if (brut === '') return '—';
  const l = sansAccents(brut.toLowerCase());
  for (const [mots, court] of REGLES_STATUT) if (mots.some((m) => l.includes(m))) return court;
  if (brut.length <= 12) return brut;
  const premier = brut.split(/[\s\-/]+/)[0];
  return premier.length >= 4 && premier.length <= 12 ? premier : brut;
}

export type CouleurStatut = 'vert' | 'orange' | 'rouge' | 'gris' | null;

export function couleurStatut(statut: unknown): CouleurStatut {
  const l = texteSur(statut).toLowerCase();
  const a = (...mots: string[]) => mots.some((m) => l.includes(m));
  if (a('pay', 'valid', 'term', 'actif', 'service', 'confirm', 'conform', 'vers')) return 'vert';
  if (
    a('attent', 'cours', 'bas', 'planif', 'garage', 'répar', 'repar', 'partiel', 'acquis', 'déclar', 'declar', 'suivi')
  )
    return 'orange';
  if (a('annul', 'rejet', 'retard', 'suspend', 'impay')) return 'rouge';
  if (a('archiv', 'clos', 'clôtur')) return 'gris';
  return null;
}
