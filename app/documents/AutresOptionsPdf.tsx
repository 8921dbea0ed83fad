// The "⋯" button of a document viewer's action row and the menu it opens (the viewer
// owns the open state, so its back action can close the menu first).
import { Bouton } from '../commun/ui/Bouton';

export function AutresOptionsPdf(props: { ouvert: boolean; basculer: () => void; ouvrirExterne: () => void }) {
  return (
    <>
      <Bouton etiquette="Autres options PDF" aria-haspopup="menu" aria-expanded={props.ouvert} onClick={props.basculer}>
        ⋯
      </Bouton>
      {props.ouvert && (
        <div className="v-apercu__menu" role="menu">
          <button type="button" role="menuitem" onClick={props.ouvrirExterne}>
            Ouvrir dans lecteur externe
          </button>
        </div>
      )}
    </>
  );
}
