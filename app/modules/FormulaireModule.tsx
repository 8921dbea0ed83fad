// Record form: fields laid out in rows (percentages on wide screens, half and third
// columns on phones), live computed values, errors under each field.
import { Fragment, useEffect, useMemo, useRef, type CSSProperties, type FormEvent } from 'react';
import type { Module, Valeurs } from '../donnees/types';
import { Bouton } from '../commun/ui/Bouton';
import { ChampSaisie } from './ChampSaisie';
import { champAffiche } from './formulaire';
import { libellesFormulaire } from '../donnees/libelles';
import { agencementLignes, colonnesTelephone, largeurMinimaleChamp, placerChamps, valeurTemoin } from './agencement';
import { largeurTexte } from './largeurs';
import { useLargeurCadre } from './useLargeurCadre';

interface Props {
  module: Module;
  valeurs: Valeurs;
  vueCalculee: Valeurs;
  erreurs: Record<string, string>;
  edition: boolean;
  devise: string;
  proposerFormation: boolean;
  surChangement: (cle: string, valeur: unknown) => void;
  surEnregistrer: () => void;
  surAnnuler: () => void;
  surFormation: () => void;
}

export function FormulaireModule(props: Props) {
  const { module, valeurs, vueCalculee, erreurs, edition, devise } = props;
  const presentations = useMemo(() => libellesFormulaire(module.champs, devise), [module, devise]);
  const agencement = useMemo(() => agencementLignes(module.champs), [module]);
  const colonnes = useMemo(() => colonnesTelephone(module.champs, devise), [module, devise]);
  // Each field's least width (its label and its widest expected value), measured once per form.
  const minimums = useMemo(() => {
    const m: Record<string, number> = {};
    for (const c of module.champs) {
      const p = presentations[c.cle];
      const temoin = valeurTemoin(c, devise);
      m[c.cle] = largeurMinimaleChamp(c.type, {
        libelle: largeurTexte(`${p?.label ?? c.cle}${c.obligatoire ? ' *' : ''}`, { taille: 13, graisse: 600 }),
        valeur:
          temoin === null ? null : largeurTexte(temoin, { taille: 15, graisse: c.type === 'calcule' ? 700 : 400 }),
      });
    }
    return m;
  }, [module, devise, presentations]);
  const affiches = module.champs.filter((c) => champAffiche(c, vueCalculee));
  const clesAffichees = affiches.map((c) => c.cle).join('|');
  // Lines laid out for the form's width, again whenever it changes.
  const grille = useRef<HTMLDivElement>(null);
  const largeurGrille = useLargeurCadre(grille);
  const placement = useMemo(
    () => placerChamps(clesAffichees.split('|'), agencement, minimums, largeurGrille),
    [clesAffichees, agencement, minimums, largeurGrille],
  );
  const formulaire = useRef<HTMLFormElement>(null);
  // Keyboard entry starts in the first field (not on touch screens, where it would pop the keyboard up).
  useEffect(() => {
    if (window.matchMedia?.('(pointer: coarse)').matches) return;
    formulaire.current
      ?.querySelector<HTMLElement>('.m-grille input:not([readonly]), .m-grille select, .m-grille textarea')
      ?.focus();
  }, []);
  const soumettre = (e: FormEvent) => {
    e.preventDefault();
    props.surEnregistrer();
  };
  return (
    <form
      ref={formulaire}
      className="m-formulaire v-carte"
      noValidate
      onSubmit={soumettre}
      aria-label={`${edition ? 'Modifier' : 'Enregistrer'} — ${module.objetCentral}`}
    >
      <div className="m-formulaire__tete">
        <h3>
          {edition ? 'Modifier' : 'Enregistrer'} — {module.objetCentral}
        </h3>
        {props.proposerFormation && (
          <Bouton variante="discret" onClick={props.surFormation}>
            S'entraîner sur ce formulaire
          </Bouton>
        )}
      </div>
      <div className="m-grille" ref={grille}>
        {affiches.map((c, i) => {
          const a = agencement[c.cle];
          const place = placement[c.cle];
          const style = { '--m-pct': `${place?.largeur ?? a?.pourcentage ?? 100}%` } as CSSProperties;
          const valeur = c.type === 'calcule' ? vueCalculee[c.cle] : valeurs[c.cle];
          const saut = i > 0 && place?.nouvelleLigne === true;
          return (
            <Fragment key={c.cle}>
              {saut && <div className="m-saut" aria-hidden="true" />}
              <ChampSaisie
                champ={c}
                presentation={presentations[c.cle]}
                agencement={a}
                colonneTelephone={colonnes[c.cle]}
                valeur={valeur}
                erreur={erreurs[c.cle]}
                devise={devise}
                style={style}
                surChangement={(v) => props.surChangement(c.cle, v)}
              />
            </Fragment>
          );
        })}
      </div>
      <div className="m-formulaire__pied">
        <Bouton onClick={props.surAnnuler}>Annuler</Bouton>
        <Bouton type="submit" variante="primaire">
          {edition ? 'Mettre à jour' : 'Enregistrer'}
        </Bouton>
      </div>
    </form>
  );
}
