// Record form: fields laid out in rows (percentages on wide screens, half and third
// columns on phones), live computed values, errors under each field.
import { useEffect, useMemo, useRef, type CSSProperties, type FormEvent } from 'react';
import type { Module, Valeurs } from '../donnees/types';
import { Bouton } from '../commun/ui/Bouton';
import { ChampSaisie } from './ChampSaisie';
import { champAffiche } from './formulaire';
import { libellesFormulaire } from '../donnees/libelles';
import { agencementLignes, colonnesTelephone } from './agencement';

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
      <div className="m-grille">
        {module.champs
          .filter((c) => champAffiche(c, vueCalculee))
          .map((c) => {
            const a = agencement[c.cle];
            const style = { '--m-pct': `${a?.pourcentage ?? 100}%` } as CSSProperties;
            const valeur = c.type === 'calcule' ? vueCalculee[c.cle] : valeurs[c.cle];
            return (
              <ChampSaisie
                key={c.cle}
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
