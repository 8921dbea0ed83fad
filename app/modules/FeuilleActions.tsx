// Action sheet of one record on phones: every action first closes the sheet. A tap
// outside it or Escape closes it too.
import { useEffect, useRef } from 'react';
import type { Fiche } from '../donnees/types';
import { Bouton } from '../commun/ui/Bouton';
import { libelleEnregistrement } from './liste';

export interface ActionsFeuille {
  ouvrir: (f: Fiche) => void;
  modifier: (f: Fiche) => void;
  apercu: (f: Fiche) => void;
  imprimer: (f: Fiche) => void;
  supprimer: (f: Fiche) => void;
}

interface Props {
  fiche: Fiche;
  peutEcrire: boolean;
  peutSupprimer: boolean;
  fermer: () => void;
  actions: ActionsFeuille;
}

export function FeuilleActions({ fiche, peutEcrire, peutSupprimer, fermer, actions }: Props) {
  const nom = libelleEnregistrement(fiche);
  const premier = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    premier.current?.focus();
    const touche = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        fermer();
      }
    };
    window.addEventListener('keydown', touche);
    return () => window.removeEventListener('keydown', touche);
  }, [fermer]);
  const puis = (action: (f: Fiche) => void) => () => {
    fermer();
    action(fiche);
  };
  return (
    <>
      <div className="m-feuille-fond" onClick={fermer} aria-hidden="true" />
      <div className="m-feuille" role="dialog" aria-modal="true" aria-label={nom}>
        <div className="m-feuille__barre">
          <Bouton variante="discret" icone="chevron-gauche" onClick={fermer}>
            Retour
          </Bouton>
          <strong className="m-feuille__titre">{nom}</strong>
          <Bouton variante="discret" icone="fermer" onClick={fermer}>
            Fermer
          </Bouton>
        </div>
        <div className="m-feuille__actions">
          <button ref={premier} type="button" onClick={puis(actions.ouvrir)}>
            Ouvrir la fiche détaillée
          </button>
          {peutEcrire && (
            <button type="button" onClick={puis(actions.modifier)}>
              Modifier l'enregistrement
            </button>
          )}
          <button type="button" onClick={puis(actions.apercu)}>
            Aperçu &amp; PDF A4
          </button>
          <button type="button" onClick={puis(actions.imprimer)}>
            Imprimer A4
          </button>
          {peutSupprimer && (
            <button type="button" className="m-feuille__danger" onClick={puis(actions.supprimer)}>
              Supprimer
            </button>
          )}
        </div>
      </div>
    </>
  );
}
