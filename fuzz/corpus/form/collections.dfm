inherited Main: TMain
  Panels = <
    item
      Width = 50
      Sub = < item X = +3 end >
    end
    item
    end>
  Data = {
    0A1B FF00}
  inline Pnl: TPanel
    List = ( 1 ( 2.5 [a] ) nil )
  end
end
