// List view of a module: indicators, search, tools, selection, and the record table
// (wide table, or three columns with an action sheet on phones). Rows in view only.
import { useMemo, useRef, type CSSProperties, type MouseEvent, type ReactNode } from 'react';
import type { Fiche, Module } from '../donnees/types';
import { Bouton } from '../commun/ui/Bouton';
import { TitreAjuste } from '../commun/ui/TitreAjuste';
import { formaterMontantAffiche, insecables, texteSur } from '../donnees/format';
import {
  basculerTri,
  colonnesListeTelephone,
  couleurStatut,
  estExemple,
  indicateursAffiches,
  libelleEnregistrement,
  statutCourt,
  texteCompte,
  totauxTelephone,
  type ContexteListe,
  type SensTri,
} from './liste';
import { usePlageVisible } from './TableVirtuelle';
import { besoinsAEchelle, echelleAjustee, repartirLargeurs, type BesoinColonne } from './largeurs';
import {
  ECHELLE_MIN_LARGE,
  ECHELLE_MIN_TELEPHONE,
  besoinsTableLarge,
  besoinsTableTelephone,
  celluleInsecable,
  texteCelluleListe,
} from './largeursListe';
import { useLargeurCadre } from './useLargeurCadre';
import {
  clicEntete,
  defilementLateral,
  lignesTexteCellule,
  selectionBasculee,
  selectionTout,
  toutSelectionne,
} from './tableListe';
import { useAppuiLong } from './useAppuiLong';
import { ChoixOrientation } from './ChoixOrientation';
import {
  LIGNE_ENTETE,
  compterSurcharges,
  margeVerticaleCellule,
  margesHorizontalesColonne,
} from '../documents/alignement';
import { BarreAlignement, useModeAlignement, type ModeAlignement } from '../documents/ModeAlignement';

// Room for two lines of text inside the normal cell margins.
export const HAUTEUR_LIGNE = 56;
const HAUTEUR_LIGNE_TEXTE = 13.5 * 1.3;
export const HAUTEUR_LIGNE_TELEPHONE = 50;

export interface ActionsListe {
  importerCsv: (fichier: File) => void;
  exporterCsv: () => void;
  nouveau: () => void;
  ouvrir: (f: Fiche) => void;
  modifier: (f: Fiche) => void;
  supprimerSelection: () => void;
  actionsTelephone: (f: Fiche) => void;
  pdfListe: () => void;
  pdfSelection: () => void;
  imprimerSelection: () => void;
  ficheVierge: () => void;
}

interface Props {
  module: Module;
  fiches: Fiche[] | null;
  affichees: Fiche[];
  contexte: ContexteListe;
  majContexte: (c: Partial<ContexteListe>) => void;
  selection: ReadonlySet<string>;
  definirSelection: (s: Set<string>) => void;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  telephone: boolean;
  devise: string;
  outilsOuverts: boolean;
  basculerOutils: (ouvert: boolean) => void;
  /** An import runs: its tool waits for the end. */
  importEnCours?: boolean;
  actions: ActionsListe;
}

export function Badge({ statut, court = false }: { statut: unknown; court?: boolean }) {
  const texte = texteSur(statut);
  if (texte.trim() === '') return null;
  const couleur = couleurStatut(texte);
  return (
    <span className={`m-badge${couleur ? ` m-badge--${couleur}` : ''}`} title={court ? texte : undefined}>
      {court ? statutCourt(texte) : texte}
    </span>
  );
}

/**
 * Column widths shared out over the frame's width. A table a little too wide draws its
 * text a little smaller; beyond that, the frame scrolls sideways with the first columns
 * and the actions held in place.
 */
function useLargeursTable(besoins: readonly BesoinColonne[], plancher: number) {
  const cadre = useRef<HTMLDivElement>(null);
  const disponible = useLargeurCadre(cadre);
  const { largeurs, echelle } = useMemo(() => {
    const e = echelleAjustee(besoins, disponible, plancher);
    return { largeurs: repartirLargeurs(besoinsAEchelle(besoins, e), disponible), echelle: e };
  }, [besoins, disponible, plancher]);
  const { total, defile } = defilementLateral(largeurs, disponible);
  const style: CSSProperties = {
    width: defile ? total : '100%',
    ['--m-gauche-1' as string]: `${largeurs[0] ?? 0}px`,
    ['--m-echelle' as string]: echelle,
  };
  return { cadre, largeurs, defile, style, echelle };
}

/**
 * The sort of a heading's click, and the double click that targets the heading for
 * alignment instead: the double click's second click gives back the sort its first one
 * changed, so the list ends as it was.
 */
function useTriEntete(contexte: ContexteListe, majContexte: (c: Partial<ContexteListe>) => void) {
  const avant = useRef<{ cle: string; triColonne: string; triSens: SensTri } | null>(null);
  return (e: MouseEvent, cle: string) => {
    const r = clicEntete(e.detail, cle, contexte, avant.current);
    avant.current = r.avant;
    if (r.tri) majContexte(r.tri);
  };
}

/**
 * The first column's text, each word unbroken: a reference such as VTE-2026-1040 is never
 * cut at its hyphens (the column is at least as wide as its widest word); lines still
 * break between words.
 */
function MotsEntiers({ texte }: { texte: string }) {
  const morceaux = texte.split(/( +)/);
  if (morceaux.length === 1) return <span className="m-mot">{texte}</span>;
  return (
    <>
      {morceaux.map((m, i) =>
        i % 2 === 1 ? (
          m
        ) : (
          <span key={i} className="m-mot">
            {m}
          </span>
        ),
      )}
    </>
  );
}

export function ListeModule(props: Props) {
  const {
    module,
    fiches,
    affichees,
    contexte,
    majContexte,
    selection,
    peutEcrire,
    peutSupprimer,
    telephone,
    devise,
    actions,
  } = props;
  const indicateurs = useMemo(() => indicateursAffiches(module, affichees, devise), [module, affichees, devise]);
  const compte = texteCompte(affichees, peutEcrire);
  const aucune = fiches !== null && fiches.length === 0;
  const rien = fiches !== null && fiches.length > 0 && affichees.length === 0;
  const champStatut = module.champs.find((c) => c.cle === 'statut' && c.type === 'statut');
  const optionsStatut = champStatut?.options ?? [];
  const mode = useModeAlignement(module);
  const surcharges = compterSurcharges(mode.prefs);
  const basculerAlignement = () => {
    // Turned on with nothing targeted: the first cell of the first shown row.
    if (!mode.actif && !mode.cible && affichees[0])
      mode.cibler({ idLigne: affichees[0].id, cle: module.colonnes[0], numero: 1 });
    mode.basculer();
  };

  // The picker stays mounted outside the phone's drawer, which closes as soon as the tool is chosen.
  const selecteurCsv = useRef<HTMLInputElement>(null);

  const outils: ReactNode = (
    <>
      {peutEcrire && (
        <Bouton
          disabled={props.importEnCours}
          title="Créer des fiches à partir d'un fichier CSV"
          onClick={() => {
            props.basculerOutils(false);
            selecteurCsv.current?.click();
          }}
        >
          Importer CSV
        </Bouton>
      )}
      <Bouton
        disabled={affichees.length === 0}
        title="Exporter les lignes affichées dans un fichier CSV"
        onClick={() => {
          props.basculerOutils(false);
          actions.exporterCsv();
        }}
      >
        CSV
      </Bouton>
      <ChoixOrientation type="liste" compact={telephone} />
      <Bouton
        aria-pressed={mode.actif}
        title="Ajuster l'alignement horizontal, vertical et les marges de chaque cellule du tableau"
        onClick={() => {
          props.basculerOutils(false);
          basculerAlignement();
        }}
      >
        Alignement{surcharges > 0 ? ` (${surcharges})` : ''}
      </Bouton>
      <Bouton
        disabled={affichees.length === 0}
        onClick={() => {
          props.basculerOutils(false);
          actions.pdfListe();
        }}
      >
        PDF / Imprimer la liste
      </Bouton>
      <Bouton
        onClick={() => {
          props.basculerOutils(false);
          actions.ficheVierge();
        }}
      >
        Fiche vierge papier
      </Bouton>
    </>
  );

  return (
    <div className="m-liste">
      <div className="m-entete">
        <div>
          <h2 className="m-entete__titre">{module.nom}</h2>
          <p className="m-entete__compte v-doux" data-testid="compte">
            {compte}
          </p>
        </div>
      </div>

      <section className="m-indicateurs" aria-label="Indicateurs clés">
        {indicateurs.map((i) => (
          <div key={i.libelle} className="m-indicateur">
            <span className="m-indicateur__libelle">{i.libelle}</span>
            {/* A figure in the billions shrinks its font rather than lose digits. */}
            <TitreAjuste
              as="strong"
              className="m-indicateur__valeur"
              texte={insecables(i.texte)}
              max={telephone ? 16 : 20}
              min={9}
            />
          </div>
        ))}
      </section>

      <div className="m-recherche">
        <input
          type="search"
          className="v-saisie m-recherche__saisie"
          placeholder="Rechercher…"
          aria-label={`Rechercher dans ${module.nom}`}
          value={contexte.recherche}
          onChange={(e) => majContexte({ recherche: e.target.value })}
        />
        {optionsStatut.length > 0 && (
          <select
            className="v-saisie m-recherche__filtre"
            aria-label="Filtrer par statut"
            value={contexte.filtreStatut}
            onChange={(e) => majContexte({ filtreStatut: e.target.value })}
          >
            <option value="TOUS">Tous</option>
            {optionsStatut.map((o) => (
              <option key={o} value={o}>
                {o}
              </option>
            ))}
          </select>
        )}
        {peutEcrire && (
          <Bouton
            variante="primaire"
            etiquette={`Ajouter ${module.objetCentral}`}
            title={`Ajouter ${module.objetCentral}`}
            onClick={actions.nouveau}
          >
            <span aria-hidden="true">+</span>
          </Bouton>
        )}
      </div>

      {peutEcrire && (
        <input
          ref={selecteurCsv}
          type="file"
          accept=".csv,text/csv"
          hidden
          tabIndex={-1}
          aria-hidden="true"
          data-testid="selecteur-csv"
          onChange={(e) => {
            const fichier = e.target.files?.[0];
            // Reset, so choosing the same file again is a new choice.
            e.target.value = '';
            if (fichier) actions.importerCsv(fichier);
          }}
        />
      )}

      {telephone ? (
        <div className="m-outils m-outils--telephone">
          <Bouton aria-expanded={props.outilsOuverts} onClick={() => props.basculerOutils(!props.outilsOuverts)}>
            Outils {props.outilsOuverts ? '▲' : '▼'}
          </Bouton>
          <Bouton disabled={affichees.length === 0} onClick={actions.pdfListe}>
            PDF
          </Bouton>
          {props.outilsOuverts && (
            <div className="m-tiroir-outils" role="group" aria-label="Outils">
              {outils}
            </div>
          )}
        </div>
      ) : (
        <div className="m-outils" role="group" aria-label="Outils">
          {outils}
        </div>
      )}

      {selection.size > 0 && (
        <div className="m-barre-selection" role="region" aria-label="Sélection">
          <span>{selection.size} sélectionné(s)</span>
          {peutSupprimer && (
            <Bouton variante="danger" onClick={actions.supprimerSelection}>
              Supprimer ({selection.size})
            </Bouton>
          )}
          <Bouton onClick={actions.pdfSelection}>PDF / Imprimer la sélection ({selection.size})</Bouton>
          <Bouton onClick={actions.imprimerSelection}>Imprimer</Bouton>
        </div>
      )}

      {fiches === null && <p className="v-attente">Chargement des données locales...</p>}
      {aucune && (
        <div className="m-vide">
          <p>Aucun élément enregistré dans {module.nom}.</p>
          {peutEcrire && (
            <Bouton variante="primaire" onClick={actions.nouveau}>
              Créer le premier élément
            </Bouton>
          )}
        </div>
      )}
      {rien && (
        <div className="m-vide">
          <p>Aucun résultat ne correspond à votre recherche ou à vos filtres.</p>
          <Bouton onClick={() => majContexte({ recherche: '', filtreStatut: 'TOUS' })}>Effacer les filtres</Bouton>
        </div>
      )}
      <BarreAlignement module={module} mode={mode} />
      {fiches !== null &&
        affichees.length > 0 &&
        (telephone && !mode.actif ? <TableTelephone {...props} /> : <TableLarge {...props} mode={mode} />)}
    </div>
  );
}

function caseTout(props: Props) {
  const { affichees, selection, definirSelection } = props;
  const ids = affichees.map((f) => f.id);
  const coche = toutSelectionne(ids, selection);
  return (
    <input
      type="checkbox"
      aria-label="Tout sélectionner"
      title="Tout sélectionner"
      checked={coche}
      onChange={() => definirSelection(selectionTout(ids, selection))}
    />
  );
}

function basculer(props: Props, id: string) {
  props.definirSelection(selectionBasculee(props.selection, id));
}

function TableLarge(props: Props & { mode: ModeAlignement }) {
  const { module, fiches, affichees, contexte, majContexte, selection, peutEcrire, devise, actions, mode } = props;
  const cibler = (idLigne: string, cle: string, numero?: number, allumer = false) => {
    mode.cibler({ idLigne, cle, numero });
    if (allumer && !mode.actif) mode.basculer();
  };
  const contour = (idLigne: string, cle: string) => (mode.estCible(idLigne, cle) ? ' m-cible' : '');
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = usePlageVisible(corps, affichees.length, HAUTEUR_LIGNE);
  const colonnes = useMemo(() => module.colonnes.slice(0, 6), [module]);
  const champ = (k: string) => module.champs.find((c) => c.cle === k);
  // Sized from every loaded row, so a search does not make the columns jump.
  const lignes = fiches ?? affichees;
  const marges = useMemo(
    () => colonnes.map((k) => margesHorizontalesColonne(mode.prefs, k, module.champs.find((c) => c.cle === k)?.type)),
    [mode.prefs, colonnes, module],
  );
  const besoins = useMemo(
    () => besoinsTableLarge(module, colonnes, lignes, devise, peutEcrire, marges),
    [module, colonnes, lignes, devise, peutEcrire, marges],
  );
  const { cadre, largeurs, defile, style, echelle } = useLargeursTable(besoins, ECHELLE_MIN_LARGE);
  // As many lines of text as the row holds inside the cell's margins (two, or one in comfort).
  const lignesTexte = (idLigne: string, cle: string) =>
    lignesTexteCellule(
      HAUTEUR_LIGNE,
      margeVerticaleCellule(mode.prefs, idLigne, cle, champ(cle)?.type),
      HAUTEUR_LIGNE_TEXTE,
      echelle,
    );
  const trier = useTriEntete(contexte, majContexte);
  return (
    <div className="m-table-cadre" ref={cadre}>
      <table
        className={`m-table${defile ? ' m-table--defile' : ''}`}
        aria-rowcount={affichees.length + 1}
        style={style}
      >
        <colgroup>
          {largeurs.map((l, i) => (
            <col key={i} style={{ width: l }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            <th scope="col">{caseTout(props)}</th>
            {colonnes.map((k) => {
              const actif = contexte.triColonne === k;
              const c = champ(k);
              return (
                <th
                  key={k}
                  scope="col"
                  aria-sort={actif ? (contexte.triSens === 'asc' ? 'ascending' : 'descending') : undefined}
                  className={contour(LIGNE_ENTETE, k) || undefined}
                  style={mode.styleCellule(LIGNE_ENTETE, k)}
                  onDoubleClick={() => cibler(LIGNE_ENTETE, k, undefined, true)}
                >
                  <button
                    type="button"
                    className="m-tri"
                    title={
                      mode.actif
                        ? 'Cliquer pour aligner cette colonne'
                        : 'Cliquer pour trier (double-clic pour aligner)'
                    }
                    onClick={(e) => (mode.actif ? cibler(LIGNE_ENTETE, k) : trier(e, k))}
                  >
                    <span className="m-tri__texte">
                      {c?.libelle ?? k}
                      {actif ? ' ' : ''}
                      {/* Always there: a double click's second click may land on it as it empties. */}
                      <span className="m-tri__sens">
                        {actif ? (contexte.triSens === 'asc' ? '[A-Z]' : '[Z-A]') : ''}
                      </span>
                    </span>
                  </button>
                </th>
              );
            })}
            <th scope="col">Actions</th>
          </tr>
        </thead>
        <tbody ref={corps}>
          {debut > 0 && <tr aria-hidden="true" className="m-espace" style={{ height: debut * HAUTEUR_LIGNE }} />}
          {affichees.slice(debut, fin).map((f, i) => (
            <tr
              key={f.id}
              className={selection.has(f.id) ? 'm-ligne m-ligne--choisie' : 'm-ligne'}
              aria-rowindex={debut + i + 2}
              style={{ height: HAUTEUR_LIGNE }}
            >
              <td>
                <input
                  type="checkbox"
                  aria-label={`Sélectionner ${libelleEnregistrement(f)}`}
                  checked={selection.has(f.id)}
                  onChange={() => basculer(props, f.id)}
                />
              </td>
              {colonnes.map((k, j) => {
                const c = champ(k);
                const nombre = !!c && celluleInsecable(c);
                const texte = c?.type === 'statut' ? '' : texteCelluleListe(module, k, f[k], devise);
                return (
                  <td
                    key={k}
                    className={`${nombre ? 'm-nombre' : ''}${contour(f.id, k)}` || undefined}
                    style={mode.styleCellule(f.id, k)}
                    title={!nombre && texte ? texte : undefined}
                    onClick={mode.actif ? () => cibler(f.id, k, debut + i + 1) : undefined}
                    onDoubleClick={() => cibler(f.id, k, debut + i + 1, true)}
                  >
                    {c?.type === 'statut' ? (
                      <Badge statut={f[k]} />
                    ) : nombre ? (
                      texte
                    ) : (
                      <span className="m-texte" style={{ WebkitLineClamp: lignesTexte(f.id, k) }}>
                        {j === 0 && estExemple(f) && <span className="m-badge m-badge--gris m-exemple">EXEMPLE</span>}
                        {j === 0 ? <MotsEntiers texte={texte} /> : texte}
                      </span>
                    )}
                  </td>
                );
              })}
              <td className="m-actions-ligne">
                <Bouton variante="discret" onClick={() => actions.ouvrir(f)}>
                  Ouvrir
                </Bouton>
                {peutEcrire && (
                  <Bouton variante="discret" etiquette="Modifier" title="Modifier" onClick={() => actions.modifier(f)}>
                    <span aria-hidden="true">✎</span>
                  </Bouton>
                )}
              </td>
            </tr>
          ))}
          {fin < affichees.length && (
            <tr aria-hidden="true" className="m-espace" style={{ height: (affichees.length - fin) * HAUTEUR_LIGNE }} />
          )}
        </tbody>
      </table>
    </div>
  );
}

function TableTelephone(props: Props) {
  const { module, fiches, affichees, contexte, majContexte, devise, actions } = props;
  const corps = useRef<HTMLTableSectionElement>(null);
  const { debut, fin } = usePlageVisible(corps, affichees.length, HAUTEUR_LIGNE_TELEPHONE);
  const colonnes = useMemo(() => colonnesListeTelephone(module, 3), [module]);
  const totaux = useMemo(() => totauxTelephone(affichees, colonnes), [affichees, colonnes]);
  const lignes = fiches ?? affichees;
  const besoins = useMemo(
    () => besoinsTableTelephone(module, colonnes, lignes, devise),
    [module, colonnes, lignes, devise],
  );
  const { cadre, largeurs, defile, style } = useLargeursTable(besoins, ECHELLE_MIN_TELEPHONE);
  const { bulle, proprietes } = useAppuiLong();
  return (
    <div className="m-table-cadre" ref={cadre}>
      <table className={`m-table m-table--telephone${defile ? ' m-table--defile' : ''}`} style={style}>
        <colgroup>
          {largeurs.map((l, i) => (
            <col key={i} style={{ width: l }} />
          ))}
        </colgroup>
        <thead>
          <tr>
            <th scope="col">{caseTout(props)}</th>
            {colonnes.map((c) => {
              const actif = contexte.triColonne === c.cle;
              return (
                <th
                  key={c.cle}
                  scope="col"
                  className={`m-${c.align}`}
                  aria-sort={actif ? (contexte.triSens === 'asc' ? 'ascending' : 'descending') : undefined}
                >
                  <button
                    type="button"
                    className="m-tri"
                    onClick={() => majContexte(basculerTri(contexte.triColonne, contexte.triSens, c.cle))}
                  >
                    <span className="m-tri__texte">
                      {c.libelleCourt}
                      {actif ? (contexte.triSens === 'asc' ? ' ▲' : ' ▼') : ''}
                    </span>
                  </button>
                </th>
              );
            })}
            <th scope="col" aria-label="Actions">
              ⋮
            </th>
          </tr>
        </thead>
        <tbody ref={corps}>
          {debut > 0 && (
            <tr aria-hidden="true" className="m-espace" style={{ height: debut * HAUTEUR_LIGNE_TELEPHONE }} />
          )}
          {affichees.slice(debut, fin).map((f) => {
            const nom = libelleEnregistrement(f);
            return (
              <tr
                key={f.id}
                className={props.selection.has(f.id) ? 'm-ligne m-ligne--choisie' : 'm-ligne'}
                style={{ height: HAUTEUR_LIGNE_TELEPHONE }}
              >
                <td>
                  <input
                    type="checkbox"
                    aria-label={`Sélectionner ${nom}`}
                    checked={props.selection.has(f.id)}
                    onChange={() => basculer(props, f.id)}
                  />
                </td>
                {colonnes.map((c, j) => {
                  const nombre = c.estMontant || celluleInsecable({ cle: c.cle, type: c.type });
                  const texte = c.type === 'statut' ? '' : texteCelluleListe(module, c.cle, f[c.cle], devise);
                  const entier = c.type === 'statut' ? texteSur(f[c.cle]) : texte;
                  return (
                    <td
                      key={c.cle}
                      className={`m-${c.align} m-cliquable${nombre ? ' m-nombre' : ''}`}
                      title={c.type === 'statut' ? undefined : texte}
                      onClick={() => actions.ouvrir(f)}
                      {...proprietes(entier)}
                    >
                      {c.type === 'statut' ? (
                        <Badge statut={f[c.cle]} court />
                      ) : nombre ? (
                        texte
                      ) : (
                        <span className="m-texte">
                          {j === 0 && estExemple(f) && (
                            <span className="m-badge m-badge--gris m-exemple" title="Exemple pré-rempli">
                              EX
                            </span>
                          )}
                          {j === 0 ? <MotsEntiers texte={texte} /> : texte}
                        </span>
                      )}
                    </td>
                  );
                })}
                <td>
                  <button
                    type="button"
                    className="m-points"
                    aria-label={`Actions pour ${nom}`}
                    onClick={() => actions.actionsTelephone(f)}
                  >
                    ⋮
                  </button>
                </td>
              </tr>
            );
          })}
          {fin < affichees.length && (
            <tr
              aria-hidden="true"
              className="m-espace"
              style={{ height: (affichees.length - fin) * HAUTEUR_LIGNE_TELEPHONE }}
            />
          )}
        </tbody>
        {totaux && (
          <tfoot>
            <tr>
              <td />
              {colonnes.map((c, j) => (
                <td key={c.cle} className={`m-${c.align}${c.estMontant ? ' m-nombre' : ''}`}>
                  {j === 0
                    ? `Total (${affichees.length})`
                    : c.estMontant
                      ? formaterMontantAffiche(totaux[c.cle], devise)
                      : ''}
                </td>
              ))}
              <td />
            </tr>
          </tfoot>
        )}
      </table>
      {bulle && (
        <div
          className={`m-bulle${bulle.dessous ? ' m-bulle--dessous' : ''}`}
          role="tooltip"
          style={{ top: bulle.dessous ? bulle.bas : bulle.haut }}
        >
          {bulle.texte}
        </div>
      )}
    </div>
  );
}
